/*
 * Reduces an RGBA picture to black, white and red pixels, then packs them as bit planes or writes
 * them out as C source. separate is the main path: it turns the source, settles the dithering,
 * scales to a Frame of linear light, tones it, and derives 8-bit sRGB pixels and red weights from
 * the result. Frame, pixels and weights share one index, y * width + x. Undithered pictures are
 * decided from the sRGB pixels, dithered ones from the frame's light. An empty weights vector
 * means no red throughout.
 */
#include "convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dither.h"
#include "orientation.h"
#include "page.h"
#include "red_rule.h"
#include "scale.h"
#include "tone.h"

namespace png2epd {
namespace {

// Turned as asked, before anything else.
const epdimage::Rgba &turned(const epdimage::Rgba &source, const Options &options,
                             epdimage::Rgba &storage)
{
    // With no turn the caller's picture is returned itself, uncopied; otherwise the result refers
    // to `storage`, which must therefore outlive it.
    if (options.rotate % 360 == 0) return source;
    storage = rotated(source, options.rotate);
    return storage;
}

// Luminance 0-255 as a threshold reads it (ITU-R 601 weights, in sRGB values).
int luminance(const epdimage::Rgb &c)
{
    // The weights add up to 1000, so the result stays within 0-255 and can index the histogram.
    // Pure red gives 299 * 255 / 1000 = 76, so red that is refused as red usually ends up black.
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

// An sRGB value (0-255, as srgb_of gives it) rounded to the nearest level, halves up, as
// lround rounds them (in double, where v + 0.5 is exact).
uint8_t to_byte(float v)
{
    const int rounded = int(double(v) + 0.5);
    return uint8_t(rounded > 255 ? 255 : rounded);
}

// The frame's pixels in 8-bit sRGB values, row by row (the letterbox's paper is white).
std::vector<epdimage::Rgb> srgb_pixels(const Frame &frame)
{
    std::vector<epdimage::Rgb> out(frame.light.size(), epdimage::Rgb{255, 255, 255});
    for (int y = frame.top; y < frame.bottom; y++) {
        for (int x = frame.left; x < frame.right; x++) {
            const size_t i = size_t(y) * frame.width + x;
            const Light &l = frame.light[i];
            out[i] = {to_byte(srgb_of(l.r)), to_byte(srgb_of(l.g)), to_byte(srgb_of(l.b))};
        }
    }
    return out;
}

// One pixel undithered: red where its red weight is at least a half and red is the nearest
// of the panel's colours (or, with a threshold, red enough); else black below `threshold`.
Colour undithered(const epdimage::Rgb &c, float weight, int threshold, const Options &options)
{
    // The weight is a gate before either test, so a weight of 0 rules red out even with
    // Separation::Threshold. There (200, 100, 90) is red at the default 64, since 200 - 100 = 100;
    // a pixel that fails falls through to black or white.
    if (weight >= 0.5f) {
        const bool red = options.separation == Separation::Threshold
                             ? int(c.r) - int(std::max(c.g, c.b)) >= options.redness_threshold
                             : epdimage::nearest_colour(c.r, c.g, c.b, true) == Colour::Red;
        if (red) return Colour::Red;
    }
    return luminance(c) < threshold ? Colour::Black : Colour::White;
}

// The luminances of the covered pixels that will not be red.
Histogram page_histogram(const Frame &frame, const std::vector<epdimage::Rgb> &srgb,
                         const std::vector<float> &weights, const Options &options)
{
    Histogram h{};
    for (int y = frame.top; y < frame.bottom; y++) {
        for (int x = frame.left; x < frame.right; x++) {
            const size_t i = size_t(y) * frame.width + x;
            const float w = weights.empty() ? 0.0f : weights[i];
            // A threshold of 0 makes no pixel black, so this asks only whether it would be red.
            // The letterbox's paper is not counted, or its white would weigh on the split between
            // ink and paper.
            if (undithered(srgb[i], w, 0, options) != Colour::Red) h[luminance(srgb[i])]++;
        }
    }
    return h;
}

Picture undithered_picture(const Frame &frame, const std::vector<epdimage::Rgb> &srgb,
                           const std::vector<float> &weights, int threshold, const Options &options)
{
    Picture picture(frame.width, frame.height);
    for (size_t i = 0; i < srgb.size(); i++) {
        // The letterbox is included here: its luminance of 255 and weight of 0 keep it white at
        // any threshold up to 255.
        picture.pixels[i] = undithered(srgb[i], weights.empty() ? 0.0f : weights[i], threshold, options);
    }
    return picture;
}

Picture dithered_picture(const Frame &frame, const std::vector<float> &weights, Dither how)
{
    Ditherer ditherer(frame.width, frame.height, how == Dither::Ordered ? DitherKind::Ordered : DitherKind::Diffusion,
                      !weights.empty());
    // Every row goes in, letterbox too, top first. The ditherer swaps its buffers between rows, so
    // both pointers are asked for afresh each time and filled before add_row.
    for (int y = 0; y < frame.height; y++) {
        const Light *row = &frame.light[size_t(y) * frame.width];
        std::copy(row, row + frame.width, ditherer.next_row());
        if (!weights.empty()) {
            const float *w = &weights[size_t(y) * frame.width];
            std::copy(w, w + frame.width, ditherer.next_weights());
        }
        ditherer.add_row();
    }
    // Error diffusion reduces the last row only in this call, which also moves the picture out, so
    // it comes once, after the last row.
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

bool drawn_in_panel_colours(const epdimage::Rgba &source)
{
    // Every pixel of pictures up to a million pixels, an even sample of larger ones.
    const size_t count = size_t(source.width) * source.height;
    // Whole-number division: 4000 x 3000 pixels give 12,000,000 / 1,048,576 = 11, so about 1.09
    // million are looked at.
    const size_t stride = std::max<size_t>(1, count / (1u << 20));
    size_t seen = 0, near = 0;
    for (size_t i = 0; i < count; i += stride) {
        const uint8_t *p = &source.pixels[i * 4];
        int c[3];
        // Laid over white by alpha: black at alpha 51 becomes 255 * 204 / 255 = 204, which counts
        // as white below.
        for (int k = 0; k < 3; k++) c[k] = (p[k] * p[3] + 255 * (255 - p[3])) / 255;
        const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
        const bool white = lo >= 200;
        const bool black = hi <= 60;
        const bool red = c[0] >= 140 && std::max(c[1], c[2]) <= 60;
        near += white || black || red;
        seen++;
    }
    // Nine tenths without fractions: 900 of 1000 passes, 899 does not.
    return near * 10 >= seen * 9;
}

Dither chosen_dither(const epdimage::Rgba &source, const Options &options)
{
    // This comes first, so Threshold overrides even a dithering asked for by name.
    if (options.separation == Separation::Threshold) return Dither::None;
    if (options.dither != Dither::Auto) return options.dither;
    return drawn_in_panel_colours(source) ? Dither::None : Dither::Diffusion;
}

Picture separate(const epdimage::Rgba &original, const Options &options, Notes *notes)
{
    epdimage::Rgba storage;
    const epdimage::Rgba &source = turned(original, options, storage);
    // Judged on the source's own pixels, before scaling and toning can change their colours.
    const Dither how = chosen_dither(source, options);
    Frame frame = scale_to(source, target_width(options), target_height(options), options.fit == Fit::Crop);
    apply_tone(frame, options.tone);
    // Taken after the tone step, so the weights, the histogram and the undithered result all
    // follow the toned colours.
    const std::vector<epdimage::Rgb> srgb = srgb_pixels(frame);
    std::vector<float> weights;
    if (options.red != RedRule::None) {
        weights.assign(srgb.size(), 0.0f);  // the paper takes no red
        for (int y = frame.top; y < frame.bottom; y++) {
            for (int x = frame.left; x < frame.right; x++) {
                const size_t i = size_t(y) * frame.width + x;
                weights[i] = red_weight(srgb[i].r, srgb[i].g, srgb[i].b, options.red);
            }
        }
    }
    const Histogram histogram = page_histogram(frame, srgb, weights, options);
    // Used only when nothing is dithered; with dithering, the notes still report this 128.
    int threshold = 128;
    Picture picture;
    if (how == Dither::None) {
        // A drawing or a page: its own split between ink and paper keeps light grey text.
        threshold = options.separation == Separation::Threshold ? options.luminance_threshold
                    : options.dither == Dither::Auto           ? ink_threshold(histogram)
                                                               : 128;
        picture = undithered_picture(frame, srgb, weights, threshold, options);
    } else {
        picture = dithered_picture(frame, weights, how);
    }
    if (notes) {
        notes->dither = how;
        notes->threshold = threshold;
        notes->warning = ink_warning(histogram, inked(picture, frame), how, options);
    }
    return picture;
}

Planes convert(const epdimage::Rgba &source, const Options &options)
{
    return pack(separate(source, options));
}

RowPlanes pack_rows(const Picture &picture)
{
    RowPlanes out;
    out.width = picture.width;
    out.height = picture.height;
    // Rounded up to whole bytes: 122 pixels take 16 bytes, leaving 6 spare bits in each row.
    out.pitch = (picture.width + 7) / 8;
    out.bw.assign(size_t(out.pitch) * picture.height, 0xFF);
    out.red.assign(out.bw.size(), 0xFF);
    const Colour *p = picture.pixels.data();
    for (int y = 0; y < picture.height; y++) {
        uint8_t *bw = &out.bw[size_t(y) * out.pitch];
        uint8_t *red = &out.red[size_t(y) * out.pitch];
        for (int x = 0; x < picture.width; x += 8) {
            // Eight pixels to a byte, the first in the most significant bit.
            unsigned black_bits = 0, red_bits = 0;
            // At width 122 the last byte of a row holds 2 pixels; the bits never set here come out
            // as 1 after the inversion. `p` runs on from row to row, so the pixels must lie
            // without gaps.
            const int n = picture.width - x < 8 ? picture.width - x : 8;
            for (int k = 0; k < n; k++, p++) {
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
           " * (most significant bit first) is picture row k. " + bw_name +
           ": 1 white, 0 black;\n"
           " * " + red_name + ": 1 no red, 0 red. For the shifted-row full-frame transfers. */\n";
    out += "#include <stdint.h>\n\n";
    out += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
    // In C++ a const array at namespace scope is private to its source file unless declared extern
    // first; these declarations give both arrays external C linkage, so the text serves either
    // language.
    out += "extern const uint8_t " + bw_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "extern const uint8_t " + red_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "#ifdef __cplusplus\n}\n#endif\n\n";
    append_array(out, bw_name.c_str(), planes.bw);
    out += '\n';
    append_array(out, red_name.c_str(), planes.red);
    return out;
}

}  // namespace png2epd
