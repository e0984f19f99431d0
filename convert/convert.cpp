#include "convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "dither.h"
#include "ink_mixes.h"
#include "orientation.h"
#include "page.h"
#include "red_rule.h"
#include "scale.h"
#include "tone.h"

namespace epd_convert {
namespace {

// Turned as asked (or as its shape asks), before anything else.
const epd_image::Rgba &turned(const epd_image::Rgba &source, const Options &options,
                              epd_image::Rgba &storage)
{
    const int turn = turn_for(source.width, source.height, options);
    if (turn == 0) return source;
    storage = rotated(source, turn);
    return storage;
}

// Luminance 0-255 as a threshold reads it (ITU-R 601 weights, in sRGB values).
int luminance(const epd_image::Rgb &c)
{
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

// The frame's pixels in 8-bit sRGB values, row by row (the letterbox's paper is white).
// The values the frame knows already are taken from it, which leaves it without them.
std::vector<epd_image::Rgb> srgb_pixels(Frame &frame)
{
    if (!frame.srgb.empty()) return std::move(frame.srgb);
    std::vector<epd_image::Rgb> out(frame.light.size(), epd_image::Rgb{255, 255, 255});
    for (int y = frame.top; y < frame.bottom; y++) {
        const size_t row = size_t(y) * frame.width;
        srgb_rounded(&frame.light[row + frame.left], &frame.light[row + frame.right], &out[row + frame.left]);
    }
    return out;
}

// One pixel undithered: a mix of red and white is the nearer of the two, and a mix of black
// and white never red (see ink_mixes.h; `mix` is 0 with a threshold or no red); otherwise red
// where its red weight is at least a half and red is the nearest of the panel's colours (or,
// with a threshold, red enough); else black below `threshold`.
Colour undithered(const epd_image::Rgb &c, float weight, uint8_t mix, int threshold, const Options &options)
{
    if (mix & kRedWhiteMix) return InkMixes::redder(c) ? Colour::Red : Colour::White;
    if (weight >= 0.5f && !(mix & kBlackWhiteMix)) {
        const bool red = options.separation == Separation::Threshold
                             ? int(c.r) - int(std::max(c.g, c.b)) >= options.redness_threshold
                             : epd_image::nearest_colour(c.r, c.g, c.b, true) == Colour::Red;
        if (red) return Colour::Red;
    }
    return luminance(c) < threshold ? Colour::Black : Colour::White;
}

// The luminances of the covered pixels that will not be red (`mixes` as for undithered, or
// empty for none).
Histogram page_histogram(const Frame &frame, const std::vector<epd_image::Rgb> &srgb,
                         const std::vector<float> &weights, const std::vector<uint8_t> &mixes,
                         const Options &options)
{
    Histogram h{};
    for (int y = frame.top; y < frame.bottom; y++) {
        for (int x = frame.left; x < frame.right; x++) {
            const size_t i = size_t(y) * frame.width + x;
            const float w = weights.empty() ? 0.0f : weights[i];
            const uint8_t mix = mixes.empty() ? 0 : mixes[i];
            if (undithered(srgb[i], w, mix, 0, options) != Colour::Red) h[luminance(srgb[i])]++;
        }
    }
    return h;
}

Picture undithered_picture(const Frame &frame, const std::vector<epd_image::Rgb> &srgb,
                           const std::vector<float> &weights, const std::vector<uint8_t> &mixes,
                           int threshold, const Options &options)
{
    Picture picture(frame.width, frame.height);
    for (size_t i = 0; i < srgb.size(); i++) {
        picture.pixels[i] = undithered(srgb[i], weights.empty() ? 0.0f : weights[i], mixes.empty() ? 0 : mixes[i],
                                       threshold, options);
    }
    return picture;
}

// Which ink mixes each covered pixel is (ink_mixes.h), for a picture left undithered that may
// take red; empty otherwise.
std::vector<uint8_t> ink_mixes(const Frame &frame, const std::vector<epd_image::Rgb> &srgb,
                               const std::vector<float> &weights, Dither how, const Options &options)
{
    if (how != Dither::None || options.separation != Separation::Nearest || options.red == RedRule::None) {
        return {};
    }
    std::vector<uint8_t> mixes(srgb.size(), 0);
    InkMixes known;
    for (int y = frame.top; y < frame.bottom; y++) {
        for (int x = frame.left; x < frame.right; x++) {
            const size_t i = size_t(y) * frame.width + x;
            mixes[i] = known.of(srgb[i], !weights.empty() && weights[i] >= 0.5f);
        }
    }
    return mixes;
}

// For a dithered picture that may take red: 1 where a covered pixel is a mix of red and white
// (by its cell, InkMixes::red_white_cell), which becomes red or white, never black (white alone
// where its red weight is 0: a pale pink, or a pinkish skin, that the red rule keeps from red).
// A mix of black and white that the rule would let take red takes none (its weight goes to 0):
// only the rule of any colour lets such greys take red (no colour the strong rule weighs is
// one, InkMixes.StrongRedsAreNoGreys holds it), and only then are they worked out.
std::vector<uint8_t> red_white_mixes(const Frame &frame, const std::vector<epd_image::Rgb> &srgb,
                                     std::vector<float> &weights, RedRule rule)
{
    std::vector<uint8_t> mixes(srgb.size(), 0);
    for (int y = frame.top; y < frame.bottom; y++) {
        const size_t row = size_t(y) * frame.width;
        InkMixes::red_white_cells(&srgb[row + frame.left], &srgb[row + frame.right], &mixes[row + frame.left]);
    }
    if (rule != RedRule::Any) return mixes;
    InkMixes known;
    for (size_t i = 0; i < srgb.size(); i++) {
        if (!mixes[i] && weights[i] > 0.0f && known.of(srgb[i], true) == kBlackWhiteMix) weights[i] = 0.0f;
    }
    return mixes;
}

Picture dithered_picture(const Frame &frame, const std::vector<float> &weights,
                         const std::vector<uint8_t> &red_white, Dither how)
{
    Ditherer ditherer(frame.width, frame.height, how == Dither::Ordered ? DitherKind::Ordered : DitherKind::Diffusion,
                      !weights.empty());
    for (int y = 0; y < frame.height; y++) {
        const Light *row = &frame.light[size_t(y) * frame.width];
        std::copy(row, row + frame.width, ditherer.next_row());
        if (!weights.empty()) {
            const float *w = &weights[size_t(y) * frame.width];
            std::copy(w, w + frame.width, ditherer.next_weights());
            const uint8_t *m = &red_white[size_t(y) * frame.width];
            std::copy(m, m + frame.width, ditherer.next_red_white());
        }
        ditherer.add_row();
    }
    return ditherer.picture();
}

uint64_t inked(const Picture &picture, const Frame &frame)
{
    uint64_t n = 0;
    for (int y = frame.top; y < frame.bottom; y++) {
        for (int x = frame.left; x < frame.right; x++) n += picture.at(x, y) != Colour::White;
    }
    return n;
}

}  // namespace

int target_width(const Options &options)
{
    // Each side falls back by itself: a width of 400 with height 0 gives 400 x 122, or 400 x 250
    // with `portrait`.
    if (options.width > 0) return options.width;
    return options.portrait ? kLandscapeHeight : kLandscapeWidth;
}

int target_height(const Options &options)
{
    if (options.height > 0) return options.height;
    return options.portrait ? kLandscapeWidth : kLandscapeHeight;
}

int turn_for(uint32_t width, uint32_t height, const Options &options)
{
    const int asked = options.rotate % 360;
    if (asked != 0 || !options.turn_portrait) return asked;
    return height > width && target_width(options) > target_height(options) ? 90 : 0;
}

bool drawn_in_panel_colours(const epd_image::Rgba &source)
{
    // Every pixel of pictures up to a million pixels, an even sample of larger ones.
    const size_t count = size_t(source.width) * source.height;
    const size_t stride = std::max<size_t>(1, count / (1u << 20));
    // Which of white (every channel at least 200), black (every channel at most 60) and red
    // (red at least 140, green and blue at most 60) each channel's value allows: a pixel is
    // near one of them when all three of its channels allow it.
    constexpr unsigned kWhite = 1, kBlack = 2, kRed = 4;
    std::array<uint8_t, 256> red_channel{}, other_channel{};
    for (int v = 0; v < 256; v++) {
        const unsigned shared = (v >= 200 ? kWhite : 0) | (v <= 60 ? kBlack : 0);
        red_channel[v] = uint8_t(shared | (v >= 140 ? kRed : 0));
        other_channel[v] = uint8_t(shared | (v <= 60 ? kRed : 0));
    }
    size_t seen = 0, near = 0;
    for (size_t i = 0; i < count; i += stride) {
        const uint8_t *p = &source.pixels[i * 4];
        int c[3] = {p[0], p[1], p[2]};  // an opaque pixel as it is (v * 255 / 255 is v)
        if (p[3] != 255) {
            for (int k = 0; k < 3; k++) c[k] = (p[k] * p[3] + 255 * (255 - p[3])) / 255;
        }
        near += (red_channel[c[0]] & other_channel[c[1]] & other_channel[c[2]]) != 0;
        seen++;
    }
    return near * 10 >= seen * 9;
}

Dither chosen_dither(const epd_image::Rgba &source, const Options &options)
{
    if (options.separation == Separation::Threshold) return Dither::None;
    if (options.dither != Dither::Auto) return options.dither;
    return drawn_in_panel_colours(source) ? Dither::None : Dither::Diffusion;
}

Picture separate(const epd_image::Rgba &original, const Options &options, Notes *notes)
{
    epd_image::Rgba storage;
    const epd_image::Rgba &source = turned(original, options, storage);
    const Dither how = chosen_dither(source, options);
    Frame frame = scale_to(source, target_width(options), target_height(options), options.fit == Fit::Crop);
    apply_tone(frame, options.tone);
    const std::vector<epd_image::Rgb> srgb = srgb_pixels(frame);
    std::vector<float> weights;  // (a mix of black and white takes none when dithered)
    if (options.red != RedRule::None) {
        weights.assign(srgb.size(), 0.0f);  // the paper takes no red
        for (int y = frame.top; y < frame.bottom; y++) {
            const size_t row = size_t(y) * frame.width;
            red_weights(&srgb[row + frame.left], &srgb[row + frame.right], options.red, &weights[row + frame.left]);
        }
    }
    const std::vector<uint8_t> mixes = ink_mixes(frame, srgb, weights, how, options);
    const Histogram histogram = page_histogram(frame, srgb, weights, mixes, options);
    int threshold = 128;
    Picture picture;
    if (how == Dither::None) {
        // A drawing or a page: its own split between ink and paper keeps light grey text.
        threshold = options.separation == Separation::Threshold ? options.luminance_threshold
                    : options.dither == Dither::Auto            ? ink_threshold(histogram)
                                                                : 128;
        picture = undithered_picture(frame, srgb, weights, mixes, threshold, options);
    } else {
        const std::vector<uint8_t> red_white =
            weights.empty() ? std::vector<uint8_t>{} : red_white_mixes(frame, srgb, weights, options.red);
        onto_the_glass(frame.light.data(), frame.light.data() + frame.light.size(),
                       weights.empty() ? nullptr : weights.data());
        picture = dithered_picture(frame, weights, red_white, how);
    }
    if (notes) {
        notes->dither = how;
        notes->threshold = threshold;
        notes->warning = ink_warning(histogram, inked(picture, frame), how, options);
    }
    return picture;
}

Planes convert(const epd_image::Rgba &source, const Options &options)
{
    return pack(separate(source, options));
}

RowPlanes pack_rows(const Picture &picture)
{
    RowPlanes out;
    out.width = picture.width;
    out.height = picture.height;
    out.pitch = (picture.width + 7) / 8;
    out.bw.assign(size_t(out.pitch) * picture.height, 0xFF);
    out.red.assign(out.bw.size(), 0xFF);
    const Colour *p = picture.pixels.data();
    for (int y = 0; y < picture.height; y++) {
        uint8_t *bw = &out.bw[size_t(y) * out.pitch];
        uint8_t *red = &out.red[size_t(y) * out.pitch];
        int x = 0;
        for (; x + 8 <= picture.width; x += 8, p += 8) {
            // Eight pixels at once: White is 0, Black 1 and Red 2, so bit 0 of each byte says
            // black and bit 1 red, and the multiply gathers the eight bits into the top byte,
            // the first pixel's (the lowest byte) in its most significant bit.
            static_assert(uint8_t(Colour::White) == 0 && uint8_t(Colour::Black) == 1 &&
                              uint8_t(Colour::Red) == 2,
                          "the colours' values as the gathering reads them");
            uint64_t eight = 0;
            for (int k = 0; k < 8; k++) eight |= uint64_t(p[k]) << (8 * k);
            constexpr uint64_t kLowBits = 0x0101010101010101u, kGather = 0x8040201008040201u;
            *bw++ = uint8_t(~(((eight & kLowBits) * kGather) >> 56));
            *red++ = uint8_t(~((((eight >> 1) & kLowBits) * kGather) >> 56));
        }
        if (x < picture.width) {
            // The last pixels of a row, eight to a byte, the first in the most significant bit.
            unsigned black_bits = 0, red_bits = 0;
            for (int k = 0; x + k < picture.width; k++, p++) {
                black_bits |= *p == Colour::Black ? 0x80u >> k : 0;
                red_bits |= *p == Colour::Red ? 0x80u >> k : 0;
            }
            *bw++ = uint8_t(~black_bits);
            *red++ = uint8_t(~red_bits);
        }
    }
    return out;
}

namespace {

void append_array(std::string &out, const char *name, const std::array<uint8_t, kPlaneBytes> &a)
{
    out += "const uint8_t ";
    out += name;
    out += "[" + std::to_string(kPlaneBytes) + "] = {\n";
    // Each cell is six characters and the terminating zero, seven bytes in all.
    char cell[8];
    for (int i = 0; i < kPlaneBytes; i++) {
        if (i % kRowBytes == 0) {
            out += "   ";
        }
        std::snprintf(cell, sizeof cell, " 0x%02X,", a[i]);
        out += cell;
        if (i % kRowBytes == kRowBytes - 1) {
            out += '\n';
        }
    }
    out += "};\n";
}

}  // namespace

std::string asset_source(const Planes &planes, const std::string &bw_name,
                         const std::string &red_name, const std::string &origin)
{
    std::string out;
    out += "/* " + origin + "\n";
    out += " * Two planes of 250 rows x 16 bytes: byte row r is picture column r, bit k of a row\n"
           " * (most significant bit first) is picture row k. " +
           bw_name +
           ": 1 white, 0 black;\n"
           " * " +
           red_name + ": 1 no red, 0 red. For the shifted-row full-frame transfers. */\n";
    out += "#include <stdint.h>\n\n";
    out += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
    out += "extern const uint8_t " + bw_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "extern const uint8_t " + red_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "#ifdef __cplusplus\n}\n#endif\n\n";
    append_array(out, bw_name.c_str(), planes.bw);
    out += '\n';
    append_array(out, red_name.c_str(), planes.red);
    return out;
}

}  // namespace epd_convert
