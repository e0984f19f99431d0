/*
 * Reduces an RGBA picture to the panel's few colours at the panel's size and prints packed planes
 * as C source. The picture is turned first, since its width and height after turning decide the
 * fit. Its character then picks one of two routes: averaging in sRGB values and judging each pixel
 * alone, or averaging in linear light and dithering. Both routes share one two-pass resampler
 * driven by per-axis lists of weighted source pixels. An empty list there means margin, which
 * stays white.
 */
#include "convert.h"

#include "dither.h"
#include "orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace png2epd {
namespace {

// One destination pixel's share of the source along one axis.
struct Tap {
    uint32_t index;
    // Fraction of the destination pixel, not of the source pixel: the weights of one list add up
    // to 1.
    double weight;
};

// Destination pixels [first, first + count) of an axis of `size` pixels take source
// intervals [start + i * step, start + (i + 1) * step); the rest of the axis stays empty.
struct AxisMap {
    int size;
    int first;
    int count;
    // In source pixels, fractions allowed. A step below 1 enlarges, so neighbouring destination
    // pixels then share a source pixel.
    double start;
    double step;
};

// Lists, for each destination pixel, the source pixels its interval overlaps, weighted by overlap.
// With step 2.5, pixel 0 covers [0, 2.5): overlaps 1, 1 and 0.5 become weights 0.4, 0.4 and 0.2.
// Pixels outside first..first + count keep an empty list, which the resampler tests for.
std::vector<std::vector<Tap>> taps_for(const AxisMap &map, uint32_t source_size)
{
    std::vector<std::vector<Tap>> taps(map.size);
    for (int i = 0; i < map.count; i++) {
        double lo = std::max(0.0, map.start + i * map.step);
        double hi = std::min(double(source_size), map.start + (i + 1) * map.step);
        if (hi <= lo) {  // rounding at the far edge: take the last source pixel whole
            lo = std::min(lo, double(source_size) - 1.0);
            hi = lo + 1.0;
        }
        std::vector<Tap> &out = taps[map.first + i];
        double total = 0.0;
        for (uint32_t s = uint32_t(std::floor(lo)); s < source_size && s < hi; s++) {
            const double w = std::min(hi, s + 1.0) - std::max(lo, double(s));
            if (w > 0.0) {
                out.push_back({s, w});
                total += w;
            }
        }
        // Dividing by the overlap actually found, not by the step, keeps the brightness right
        // where an interval was clipped at the picture's edge.
        for (Tap &t : out) {
            t.weight /= total;
        }
    }
    return taps;
}

}  // namespace

namespace {

// The panel-sized picture as floats, three channels, before reduction to the panel's
// colours: in sRGB values 0-255 (today's nearest-colour path) or in linear light 0-1 (for
// dithering, so that averages are averages of light).
struct Channels {
    int width = 0;
    int height = 0;
    std::vector<double> rgb;
};

// Works on one axis at a time, so a pixel costs the sum of its two tap counts instead of their
// product. The caller picks the scale of the averages with `linear`, and the result carries no
// alpha.
Channels resample_channels(const epdimage::Rgba &source, const Options &options, bool linear)
{
    const int width = options.portrait ? kLandscapeHeight : kLandscapeWidth;
    const int height = options.portrait ? kLandscapeWidth : kLandscapeHeight;
    const double sw = source.width;
    const double sh = source.height;

    AxisMap mx{width, 0, width, 0.0, 0.0};
    AxisMap my{height, 0, height, 0.0, 0.0};
    if (options.fit == Fit::Crop) {
        // The smaller ratio fills both axes; the other axis overflows and is centred. For 600 x
        // 244 on 250 x 122 the ratios are 2.4 and 2, so step is 2, the window is 500 wide and
        // start is 50.
        const double step = std::min(sw / width, sh / height);
        mx.step = my.step = step;
        mx.start = (sw - width * step) / 2.0;
        my.start = (sh - height * step) / 2.0;
    } else {
        // The smaller scale makes both axes fit. For 500 x 200 on 250 x 122 it is 0.5: 250 x 100
        // pixels are filled, and my.first = 11 leaves equal margins above and below.
        const double scale = std::min(width / sw, height / sh);
        // The lower bound keeps a very thin picture visible: 10000 x 10 would round to a height of
        // 0, and the step below would divide by it.
        mx.count = std::clamp(int(std::lround(sw * scale)), 1, width);
        my.count = std::clamp(int(std::lround(sh * scale)), 1, height);
        mx.first = (width - mx.count) / 2;
        my.first = (height - my.count) / 2;
        // Taken from the rounded count rather than from `scale`, so that count steps span the
        // source exactly.
        mx.step = sw / mx.count;
        my.step = sh / my.count;
    }
    const auto xtaps = taps_for(mx, source.width);
    const auto ytaps = taps_for(my, source.height);

    // One source pixel, transparency composited on white in the working scale.
    const double white = linear ? 1.0 : 255.0;
    // The curve is undone before the blend with white, so in linear mode transparency mixes light
    // and not sRGB codes.
    auto value = [&](const uint8_t *p, int c) {
        const double a = p[3] / 255.0;
        const double v = linear ? double(linear_of(p[c])) : double(p[c]);
        return v * a + white * (1.0 - a);
    };

    // Across first, one source row at a time; only the rows some output row takes.
    std::vector<double> across(size_t(width) * source.height * 3, white);
    // Cropping can leave source rows above and below the window unused; marking the used ones
    // saves their horizontal pass.
    std::vector<bool> needed(source.height, false);
    for (const auto &row : ytaps) {
        for (const Tap &t : row) needed[t.index] = true;
    }
    for (uint32_t y = 0; y < source.height; y++) {
        if (!needed[y]) continue;
        for (int x = 0; x < width; x++) {
            if (xtaps[x].empty()) continue;
            double rgb[3] = {0, 0, 0};
            for (const Tap &t : xtaps[x]) {
                const uint8_t *p = source.at(t.index, y);
                for (int c = 0; c < 3; c++) rgb[c] += t.weight * value(p, c);
            }
            std::copy(rgb, rgb + 3, &across[(size_t(y) * width + x) * 3]);
        }
    }

    Channels out;
    out.width = width;
    out.height = height;
    // Pixels skipped below keep this white, which is how the letterbox margins come about.
    out.rgb.assign(size_t(width) * height * 3, white);
    for (int y = 0; y < height; y++) {
        if (ytaps[y].empty()) continue;
        for (int x = 0; x < width; x++) {
            if (xtaps[x].empty()) continue;
            double rgb[3] = {0, 0, 0};
            for (const Tap &t : ytaps[y]) {
                const double *src = &across[(size_t(t.index) * width + x) * 3];
                for (int c = 0; c < 3; c++) rgb[c] += t.weight * src[c];
            }
            std::copy(rgb, rgb + 3, &out.rgb[(size_t(y) * width + x) * 3]);
        }
    }
    return out;
}

// Turned as asked, before anything else.
const epdimage::Rgba &turned(const epdimage::Rgba &source, const Options &options,
                             epdimage::Rgba &storage)
{
    // The result refers either to `source` or to `storage`, so both must outlive it. Whole turns
    // copy nothing and leave `storage` untouched.
    if (options.rotate % 360 == 0) return source;
    storage = rotated(source, options.rotate);
    return storage;
}

}  // namespace

// The sRGB route's picture in bytes. Just the three colour bytes are written; alpha keeps what the
// constructor gave it.
epdimage::Rgba resample(const epdimage::Rgba &source, const Options &options)
{
    const Channels scaled = resample_channels(source, options, false);
    epdimage::Rgba out(uint32_t(scaled.width), uint32_t(scaled.height));
    for (size_t i = 0; i < size_t(scaled.width) * scaled.height; i++) {
        for (int c = 0; c < 3; c++) {
            // The bounds are long because std::lround returns long and std::clamp wants one type.
            out.pixels[i * 4 + c] = uint8_t(std::clamp(std::lround(scaled.rgb[i * 3 + c]), 0L, 255L));
        }
    }
    return out;
}

// Tells drawings from photographs: true if at least nine tenths of the sampled pixels lie near
// white, black or red. The remaining tenth leaves room for blended edges.
bool drawn_in_panel_colours(const epdimage::Rgba &source)
{
    // Every pixel of pictures up to a million pixels, an even sample of larger ones.
    const size_t count = size_t(source.width) * source.height;
    // 4000 x 3000 gives 12000000 / 1048576 = 11, so every eleventh pixel is read. The minimum of 1
    // keeps the loop moving on small pictures.
    const size_t stride = std::max<size_t>(1, count / (1u << 20));
    size_t seen = 0, near = 0;
    for (size_t i = 0; i < count; i += stride) {
        const uint8_t *p = &source.pixels[i * 4];
        int c[3];
        // Composited on white as in the resampler, but in integers: black at alpha 128 gives 127,
        // near none of the three colours.
        for (int k = 0; k < 3; k++) c[k] = (p[k] * p[3] + 255 * (255 - p[3])) / 255;
        const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
        const bool white = lo >= 200;
        const bool black = hi <= 60;
        const bool red = c[0] >= 140 && std::max(c[1], c[2]) <= 60;
        near += white || black || red;
        seen++;
    }
    // Nine tenths without division; a picture with no pixels counts as drawn.
    return near * 10 >= seen * 9;
}

// Threshold separation overrides even an explicitly requested dither. The picture is examined just
// for Auto, and Auto itself is never returned.
Dither chosen_dither(const epdimage::Rgba &source, const Options &options)
{
    if (options.separation == Separation::Threshold) return Dither::None;
    if (options.dither != Dither::Auto) return options.dither;
    return drawn_in_panel_colours(source) ? Dither::None : Dither::Diffusion;
}

// Redness is tested before luminance, or darker reds would turn black. With thresholds 64 and 128,
// (200, 100, 80) has redness 100 and becomes red, although its luminance of 127 is below 128.
Colour classify(uint8_t r, uint8_t g, uint8_t b, const Options &options)
{
    const bool red_allowed = options.colours == Colours::BlackWhiteRed;
    if (options.separation == Separation::Threshold) {
        if (red_allowed && int(r) - int(std::max(g, b)) >= options.redness_threshold) {
            return Colour::Red;
        }
        const int luminance = (299 * r + 587 * g + 114 * b) / 1000;
        return luminance < options.luminance_threshold ? Colour::Black : Colour::White;
    }
    return epdimage::nearest_colour(r, g, b, red_allowed);
}

// The dither is chosen from the turned picture at full size, before averaging blends neighbouring
// colours into in-between shades.
Picture separate(const epdimage::Rgba &original, const Options &options)
{
    epdimage::Rgba storage;
    const epdimage::Rgba &source = turned(original, options, storage);
    const Dither how = chosen_dither(source, options);
    if (how == Dither::None) {
        const epdimage::Rgba scaled = resample(source, options);
        Picture picture(int(scaled.width), int(scaled.height));
        for (int y = 0; y < picture.height; y++) {
            for (int x = 0; x < picture.width; x++) {
                const uint8_t *p = scaled.at(uint32_t(x), uint32_t(y));
                picture.at(x, y) = classify(p[0], p[1], p[2], options);
            }
        }
        return picture;
    }
    Channels scaled = resample_channels(source, options, true);
    LinearPicture linear{scaled.width, scaled.height,
                         std::vector<float>(scaled.rgb.begin(), scaled.rgb.end())};
    // None has returned above and Auto is already resolved, so whatever is not Ordered here is
    // Diffusion.
    return dither(linear, how == Dither::Ordered ? DitherKind::Ordered : DitherKind::Diffusion,
                  options.colours == Colours::BlackWhiteRed);
}

Planes convert(const epdimage::Rgba &source, const Options &options)
{
    return pack(separate(source, options));
}

namespace {

// Writes one byte row, thus one picture column, per line. A cell such as " 0xFF," needs seven
// bytes with its terminator, which fits the buffer of eight.
void append_array(std::string &out, const char *name, const std::array<uint8_t, kPlaneBytes> &a)
{
    out += "const uint8_t ";
    out += name;
    out += "[" + std::to_string(kPlaneBytes) + "] = {\n";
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

// Both names go into the code as given, so the caller must pass valid, different C identifiers.
std::string asset_source(const Planes &planes, const std::string &bw_name,
                         const std::string &red_name, const std::string &origin)
{
    std::string out;
    out += "/* " + origin + "\n";
    // The layout is spelled out as fixed text while the array sizes come from kPlaneBytes; a
    // change of layout has to touch both.
    out += " * Two planes of 250 rows x 16 bytes: byte row r is picture column r, bit k of a row\n"
           " * (most significant bit first) is picture row k. " + bw_name +
           ": 1 white, 0 black;\n"
           " * " + red_name + ": 1 no red, 0 red. For the shifted-row full-frame transfers. */\n";
    out += "#include <stdint.h>\n\n";
    out += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
    // A const array at namespace scope has internal linkage in C++. Declaring it extern "C" first
    // makes the definition below visible to other files, under the same name from C and C++.
    out += "extern const uint8_t " + bw_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "extern const uint8_t " + red_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "#ifdef __cplusplus\n}\n#endif\n\n";
    append_array(out, bw_name.c_str(), planes.bw);
    out += '\n';
    append_array(out, red_name.c_str(), planes.red);
    return out;
}

}  // namespace png2epd
