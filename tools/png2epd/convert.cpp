#include "convert.h"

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
        for (Tap &t : out) {
            t.weight /= total;
        }
    }
    return taps;
}

}  // namespace

pngio::Rgba resample(const pngio::Rgba &source, const Options &options)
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
    const auto xtaps = taps_for(mx, source.width);
    const auto ytaps = taps_for(my, source.height);

    // Across first, one source row at a time, transparency composited on white.
    std::vector<double> across(size_t(width) * source.height * 3, 255.0);
    for (uint32_t y = 0; y < source.height; y++) {
        for (int x = 0; x < width; x++) {
            if (xtaps[x].empty()) {
                continue;
            }
            double rgb[3] = {0.0, 0.0, 0.0};
            for (const Tap &t : xtaps[x]) {
                const uint8_t *p = source.at(t.index, y);
                const double a = p[3] / 255.0;
                for (int c = 0; c < 3; c++) {
                    rgb[c] += t.weight * (p[c] * a + 255.0 * (1.0 - a));
                }
            }
            double *dst = &across[(size_t(y) * width + x) * 3];
            std::copy(rgb, rgb + 3, dst);
        }
    }

    pngio::Rgba out;
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * height * 4, 255);
    for (int y = 0; y < height; y++) {
        if (ytaps[y].empty()) {
            continue;
        }
        for (int x = 0; x < width; x++) {
            if (xtaps[x].empty()) {
                continue;
            }
            double rgb[3] = {0.0, 0.0, 0.0};
            for (const Tap &t : ytaps[y]) {
                const double *src = &across[(size_t(t.index) * width + x) * 3];
                for (int c = 0; c < 3; c++) {
                    rgb[c] += t.weight * src[c];
                }
            }
            uint8_t *p = out.at(x, y);
            for (int c = 0; c < 3; c++) {
                p[c] = uint8_t(std::clamp(std::lround(rgb[c]), 0L, 255L));
            }
        }
    }
    return out;
}

Colour classify(uint8_t r, uint8_t g, uint8_t b, const Options &options)
{
    if (options.separation == Separation::Threshold) {
        if (int(r) - int(std::max(g, b)) >= options.redness_threshold) {
            return Colour::Red;
        }
        const int luminance = (299 * r + 587 * g + 114 * b) / 1000;
        return luminance < options.luminance_threshold ? Colour::Black : Colour::White;
    }
    auto d2 = [&](int cr, int cg, int cb) {
        return (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb);
    };
    const int white = d2(255, 255, 255);
    const int black = d2(0, 0, 0);
    const int red = d2(255, 0, 0);
    if (white <= black && white <= red) {
        return Colour::White;
    }
    return black <= red ? Colour::Black : Colour::Red;
}

Picture separate(const pngio::Rgba &source, const Options &options)
{
    const pngio::Rgba scaled = resample(source, options);
    Picture picture;
    picture.width = int(scaled.width);
    picture.height = int(scaled.height);
    picture.pixels.reserve(size_t(picture.width) * picture.height);
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            const uint8_t *p = scaled.at(x, y);
            picture.pixels.push_back(classify(p[0], p[1], p[2], options));
        }
    }
    return picture;
}

Planes pack(const Picture &picture)
{
    const bool portrait = picture.width == kLandscapeHeight && picture.height == kLandscapeWidth;
    Planes planes;
    planes.bw.fill(0xFF);
    planes.red.fill(0xFF);
    for (int x = 0; x < kLandscapeWidth; x++) {
        for (int y = 0; y < kLandscapeHeight; y++) {
            // A portrait picture is turned a quarter so that its top lies along the
            // landscape's left edge: landscape (x, y) shows portrait (121 - y, x).
            const Colour c = portrait ? picture.at(kLandscapeHeight - 1 - y, x) : picture.at(x, y);
            const size_t byte = size_t(x) * kRowBytes + y / 8;
            const uint8_t bit = uint8_t(0x80 >> (y % 8));
            if (c == Colour::Black) {
                planes.bw[byte] &= uint8_t(~bit);
            } else if (c == Colour::Red) {
                planes.red[byte] &= uint8_t(~bit);
            }
        }
    }
    return planes;
}

Picture unpack(const uint8_t *bw, const uint8_t *red)
{
    Picture picture;
    picture.width = kLandscapeWidth;
    picture.height = kLandscapeHeight;
    picture.pixels.resize(size_t(kLandscapeWidth) * kLandscapeHeight);
    for (int y = 0; y < kLandscapeHeight; y++) {
        for (int x = 0; x < kLandscapeWidth; x++) {
            const size_t byte = size_t(x) * kRowBytes + y / 8;
            const uint8_t bit = uint8_t(0x80 >> (y % 8));
            Colour c = Colour::White;
            if (!(red[byte] & bit)) {
                c = Colour::Red;
            } else if (!(bw[byte] & bit)) {
                c = Colour::Black;
            }
            picture.pixels[size_t(y) * kLandscapeWidth + x] = c;
        }
    }
    return picture;
}

Planes convert(const pngio::Rgba &source, const Options &options)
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

pngio::Rgba render(const Picture &picture, int scale)
{
    pngio::Rgba out;
    out.width = uint32_t(picture.width * scale);
    out.height = uint32_t(picture.height * scale);
    out.pixels.resize(size_t(out.width) * out.height * 4);
    for (uint32_t y = 0; y < out.height; y++) {
        for (uint32_t x = 0; x < out.width; x++) {
            uint8_t *p = out.at(x, y);
            switch (picture.at(int(x) / scale, int(y) / scale)) {
            case Colour::White: p[0] = 255; p[1] = 255; p[2] = 255; break;
            case Colour::Black: p[0] = 0; p[1] = 0; p[2] = 0; break;
            case Colour::Red: p[0] = 220; p[1] = 0; p[2] = 0; break;
            }
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace png2epd
