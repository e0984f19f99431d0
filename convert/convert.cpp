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
    double weight;
};

// Destination pixels [first, first + count) of an axis of `size` pixels take source
// intervals [start + i * step, start + (i + 1) * step); the rest of the axis stays empty.
struct AxisMap {
    int size;
    int first;
    int count;
    double start;
    double step;
};

// The taps of every destination pixel of an axis, in one list: pixel i takes
// taps[begin[i]] to taps[begin[i + 1] - 1]. Pixels [from, to) have taps, the others none.
struct AxisTaps {
    std::vector<Tap> taps;
    std::vector<uint32_t> begin;
    int from = 0, to = 0;

    const Tap *first(int i) const { return taps.data() + begin[i]; }
    const Tap *last(int i) const { return taps.data() + begin[i + 1]; }
};

AxisTaps taps_for(const AxisMap &map, uint32_t source_size)
{
    AxisTaps out;
    out.begin.assign(size_t(map.size) + 1, 0);
    for (int i = 0; i < map.count; i++) {
        double lo = std::max(0.0, map.start + i * map.step);
        double hi = std::min(double(source_size), map.start + (i + 1) * map.step);
        if (hi <= lo) {  // rounding at the far edge: take the last source pixel whole
            lo = std::min(lo, double(source_size) - 1.0);
            hi = lo + 1.0;
        }
        const size_t from = out.taps.size();
        double total = 0.0;
        for (uint32_t s = uint32_t(std::floor(lo)); s < source_size && s < hi; s++) {
            const double w = std::min(hi, s + 1.0) - std::max(lo, double(s));
            if (w > 0.0) {
                out.taps.push_back({s, w});
                total += w;
            }
        }
        for (size_t t = from; t < out.taps.size(); t++) out.taps[t].weight /= total;
        out.begin[size_t(map.first + i) + 1] = uint32_t(out.taps.size());
    }
    // Pixels after the last one with taps end where it ends (each of the `count` has taps:
    // its interval lies inside the source, or is the last source pixel whole).
    for (int i = map.first + map.count + 1; i <= map.size; i++) out.begin[i] = out.begin[i - 1];
    out.from = map.first;
    out.to = map.first + map.count;
    return out;
}

// How the panel-sized picture takes the source: its size and the taps of both axes.
struct Scaling {
    int width = 0;
    int height = 0;
    AxisTaps x, y;
};

Scaling scaling_for(const epdimage::Rgba &source, const Options &options)
{
    const int width = options.portrait ? kLandscapeHeight : kLandscapeWidth;
    const int height = options.portrait ? kLandscapeWidth : kLandscapeHeight;
    const double sw = source.width;
    const double sh = source.height;

    AxisMap mx{width, 0, width, 0.0, 0.0};
    AxisMap my{height, 0, height, 0.0, 0.0};
    if (options.fit == Fit::Crop) {
        const double step = std::min(sw / width, sh / height);
        mx.step = my.step = step;
        mx.start = (sw - width * step) / 2.0;
        my.start = (sh - height * step) / 2.0;
    } else {
        const double scale = std::min(width / sw, height / sh);
        mx.count = std::clamp(int(std::lround(sw * scale)), 1, width);
        my.count = std::clamp(int(std::lround(sh * scale)), 1, height);
        mx.first = (width - mx.count) / 2;
        my.first = (height - my.count) / 2;
        mx.step = sw / mx.count;
        my.step = sh / my.count;
    }
    return {width, height, taps_for(mx, source.width), taps_for(my, source.height)};
}

// Three channels being summed, in the working scale.
struct Sum {
    double r, g, b;
};

// Area average of the source over each destination pixel, transparency composited on
// white, in sRGB values 0-255 or in linear light 0-1 (for dithering, so that averages are
// averages of light). Each sum becomes a Pixel through `pixel(sum)`, and `take_row(pixels)`
// takes each destination row in order, top first, as `width` pixels; the pixels the picture
// does not reach are white.
template <typename Pixel, typename ToPixel, typename TakeRow>
void area_average(const epdimage::Rgba &source, const Scaling &scaling, bool linear, ToPixel pixel,
                  TakeRow take_row)
{
    const int width = scaling.width;
    const double white = linear ? 1.0 : 255.0;
    const std::vector<Pixel> paper(size_t(width), pixel(Sum{white, white, white}));
    if (scaling.x.from == scaling.x.to || scaling.y.from == scaling.y.to) {
        for (int y = 0; y < scaling.height; y++) take_row(paper.data());
        return;
    }
    double level[256];  // a channel's 8-bit value in the working scale
    for (int i = 0; i < 256; i++) level[i] = linear ? double(linear_of(uint8_t(i))) : double(i);

    // The source columns some destination column takes (taps run in source order).
    const uint32_t column_from = scaling.x.taps.front().index;
    const uint32_t column_to = scaling.x.taps.back().index + 1;

    // Across first, one source row at a time; only the rows some destination row takes,
    // each kept once, in the order of the rows.
    const uint32_t row_from = scaling.y.taps.front().index;
    const uint32_t rows = scaling.y.taps.back().index + 1 - row_from;
    std::vector<uint8_t> needed(rows, 0);
    for (const Tap &t : scaling.y.taps) needed[t.index - row_from] = 1;
    std::vector<uint32_t> slot(rows, 0);
    uint32_t slots = 0;
    for (uint32_t r = 0; r < rows; r++) {
        if (needed[r]) slot[r] = slots++;
    }

    const int x_from = scaling.x.from, x_to = scaling.x.to;
    const size_t across_width = size_t(x_to - x_from);
    std::vector<Sum> composited(column_to - column_from);
    std::vector<Sum> across(size_t(slots) * across_width);
    for (uint32_t r = 0; r < rows; r++) {
        if (!needed[r]) continue;
        // Each source pixel over white once, however many destination pixels take it.
        const uint8_t *p = source.at(column_from, row_from + r);
        for (Sum &v : composited) {
            const double a = p[3] / 255.0;
            v = {level[p[0]] * a + white * (1.0 - a), level[p[1]] * a + white * (1.0 - a),
                 level[p[2]] * a + white * (1.0 - a)};
            p += 4;
        }
        Sum *out = &across[size_t(slot[r]) * across_width];
        for (int x = x_from; x < x_to; x++, out++) {
            Sum sum{0, 0, 0};
            const Tap *end = scaling.x.last(x);
            for (const Tap *t = scaling.x.first(x); t != end; t++) {
                const Sum &v = composited[t->index - column_from];
                sum.r += t->weight * v.r;
                sum.g += t->weight * v.g;
                sum.b += t->weight * v.b;
            }
            *out = sum;
        }
    }

    // Down, each destination row the sum of its source rows across.
    struct RowTap {
        const Sum *row;
        double weight;
    };
    std::vector<RowTap> row_taps;
    std::vector<Pixel> line = paper;  // white beyond the picture's columns
    for (int y = 0; y < scaling.height; y++) {
        if (y < scaling.y.from || y >= scaling.y.to) {
            take_row(paper.data());
            continue;
        }
        row_taps.clear();
        for (const Tap *t = scaling.y.first(y); t != scaling.y.last(y); t++) {
            row_taps.push_back({&across[size_t(slot[t->index - row_from]) * across_width], t->weight});
        }
        const RowTap *first = row_taps.data(), *end = first + row_taps.size();
        Pixel *out = &line[size_t(x_from)];
        for (size_t i = 0; i < across_width; i++, out++) {
            Sum sum{0, 0, 0};
            for (const RowTap *t = first; t != end; t++) {
                const Sum &v = t->row[i];
                sum.r += t->weight * v.r;
                sum.g += t->weight * v.g;
                sum.b += t->weight * v.b;
            }
            *out = pixel(sum);
        }
        take_row(line.data());
    }
}

uint8_t to_byte(double v)
{
    const long rounded = std::lround(v);
    return uint8_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// Turned as asked, before anything else.
const epdimage::Rgba &turned(const epdimage::Rgba &source, const Options &options,
                             epdimage::Rgba &storage)
{
    if (options.rotate % 360 == 0) return source;
    storage = rotated(source, options.rotate);
    return storage;
}

}  // namespace

epdimage::Rgba resample(const epdimage::Rgba &source, const Options &options)
{
    const Scaling scaling = scaling_for(source, options);
    epdimage::Rgba out(uint32_t(scaling.width), uint32_t(scaling.height));
    uint8_t *p = out.pixels.data();
    area_average<epdimage::Rgb>(
        source, scaling, false, [](const Sum &s) { return epdimage::Rgb{to_byte(s.r), to_byte(s.g), to_byte(s.b)}; },
        [&](const epdimage::Rgb *row) {
            for (const epdimage::Rgb *c = row; c != row + scaling.width; c++, p += 4) {
                p[0] = c->r;
                p[1] = c->g;
                p[2] = c->b;
            }
        });
    return out;
}

bool drawn_in_panel_colours(const epdimage::Rgba &source)
{
    // Every pixel of pictures up to a million pixels, an even sample of larger ones.
    const size_t count = size_t(source.width) * source.height;
    const size_t stride = std::max<size_t>(1, count / (1u << 20));
    size_t seen = 0, near = 0;
    for (size_t i = 0; i < count; i += stride) {
        const uint8_t *p = &source.pixels[i * 4];
        int c[3];
        for (int k = 0; k < 3; k++) c[k] = (p[k] * p[3] + 255 * (255 - p[3])) / 255;
        const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
        const bool white = lo >= 200;
        const bool black = hi <= 60;
        const bool red = c[0] >= 140 && std::max(c[1], c[2]) <= 60;
        near += white || black || red;
        seen++;
    }
    return near * 10 >= seen * 9;
}

Dither chosen_dither(const epdimage::Rgba &source, const Options &options)
{
    if (options.separation == Separation::Threshold) return Dither::None;
    if (options.dither != Dither::Auto) return options.dither;
    return drawn_in_panel_colours(source) ? Dither::None : Dither::Diffusion;
}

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

Picture separate(const epdimage::Rgba &original, const Options &options)
{
    epdimage::Rgba storage;
    const epdimage::Rgba &source = turned(original, options, storage);
    const Dither how = chosen_dither(source, options);
    const Scaling scaling = scaling_for(source, options);
    if (how == Dither::None) {
        Picture picture(scaling.width, scaling.height);
        Colour *next = picture.pixels.data();
        area_average<Colour>(
            source, scaling, false,
            [&](const Sum &s) { return classify(to_byte(s.r), to_byte(s.g), to_byte(s.b), options); },
            [&](const Colour *row) { next = std::copy(row, row + scaling.width, next); });
        return picture;
    }
    Ditherer ditherer(scaling.width, scaling.height,
                      how == Dither::Ordered ? DitherKind::Ordered : DitherKind::Diffusion,
                      options.colours == Colours::BlackWhiteRed);
    area_average<Light>(
        source, scaling, true, [](const Sum &s) { return Light{float(s.r), float(s.g), float(s.b)}; },
        [&](const Light *row) {
            std::copy(row, row + scaling.width, ditherer.next_row());
            ditherer.add_row();
        });
    return ditherer.picture();
}

Planes convert(const epdimage::Rgba &source, const Options &options)
{
    return pack(separate(source, options));
}

namespace {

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
    out += "extern const uint8_t " + bw_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "extern const uint8_t " + red_name + "[" + std::to_string(kPlaneBytes) + "];\n";
    out += "#ifdef __cplusplus\n}\n#endif\n\n";
    append_array(out, bw_name.c_str(), planes.bw);
    out += '\n';
    append_array(out, red_name.c_str(), planes.red);
    return out;
}

}  // namespace png2epd
