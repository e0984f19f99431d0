// The converter's scaling, colour reduction and packing written the plain way, in doubles
// and one pixel at a time, as the converter first did them: the reference its faster paths
// (error carried along two rows, the letterbox's white skipped, planes packed a byte at a
// time) are checked against, plane for plane. Header-only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "convert.h"
#include "dither.h"
#include "orientation.h"

namespace conversion_reference {

using png2epd::Options;
using epdimage::Colour;

struct Tap {
    uint32_t index;
    double weight;
};

struct AxisMap {
    int size;
    int first;
    int count;
    double start;
    double step;
};

inline std::vector<std::vector<Tap>> taps_for(const AxisMap &map, uint32_t source_size)
{
    std::vector<std::vector<Tap>> taps(map.size);
    for (int i = 0; i < map.count; i++) {
        double lo = std::max(0.0, map.start + i * map.step);
        double hi = std::min(double(source_size), map.start + (i + 1) * map.step);
        if (hi <= lo) {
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
        for (Tap &t : out) t.weight /= total;
    }
    return taps;
}

struct Channels {
    int width = 0;
    int height = 0;
    std::vector<double> rgb;
};

// Area average, transparency over white, in sRGB values or linear light.
inline Channels resample_channels(const epdimage::Rgba &source, const Options &options, bool linear)
{
    const int width = options.portrait ? png2epd::kLandscapeHeight : png2epd::kLandscapeWidth;
    const int height = options.portrait ? png2epd::kLandscapeWidth : png2epd::kLandscapeHeight;
    const double sw = source.width;
    const double sh = source.height;

    AxisMap mx{width, 0, width, 0.0, 0.0};
    AxisMap my{height, 0, height, 0.0, 0.0};
    if (options.fit == png2epd::Fit::Crop) {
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

    const double white = linear ? 1.0 : 255.0;
    auto value = [&](const uint8_t *p, int c) {
        const double a = p[3] / 255.0;
        const double v = linear ? double(png2epd::linear_of(p[c])) : double(p[c]);
        return v * a + white * (1.0 - a);
    };

    std::vector<double> across(size_t(width) * source.height * 3, white);
    for (uint32_t y = 0; y < source.height; y++) {
        for (int x = 0; x < width; x++) {
            double rgb[3] = {0, 0, 0};
            for (const Tap &t : xtaps[x]) {
                const uint8_t *p = source.at(t.index, y);
                for (int c = 0; c < 3; c++) rgb[c] += t.weight * value(p, c);
            }
            if (!xtaps[x].empty()) std::copy(rgb, rgb + 3, &across[(size_t(y) * width + x) * 3]);
        }
    }

    Channels out;
    out.width = width;
    out.height = height;
    out.rgb.assign(size_t(width) * height * 3, white);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (ytaps[y].empty() || xtaps[x].empty()) continue;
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

inline epdimage::Rgba resample(const epdimage::Rgba &source, const Options &options)
{
    const Channels scaled = conversion_reference::resample_channels(source, options, false);
    epdimage::Rgba out(uint32_t(scaled.width), uint32_t(scaled.height));
    for (size_t i = 0; i < size_t(scaled.width) * scaled.height; i++) {
        for (int c = 0; c < 3; c++) {
            out.pixels[i * 4 + c] = uint8_t(std::clamp(std::lround(scaled.rgb[i * 3 + c]), 0L, 255L));
        }
    }
    return out;
}

struct Ink {
    Colour colour;
    float rgb[3];
};

inline std::array<Ink, 3> inks()
{
    auto ink = [](Colour c) {
        const epdimage::Rgb s = epdimage::rgb_of(c);
        return Ink{c, {png2epd::linear_of(s.r), png2epd::linear_of(s.g), png2epd::linear_of(s.b)}};
    };
    return {ink(Colour::White), ink(Colour::Black), ink(Colour::Red)};
}

constexpr float kLuma[3] = {0.2126f, 0.7152f, 0.0722f};

inline const Ink &nearest_ink(const std::array<Ink, 3> &palette, const float *v, bool red)
{
    auto coordinates = [](const float *c, float *out) {
        const float y = kLuma[0] * c[0] + kLuma[1] * c[1] + kLuma[2] * c[2];
        out[0] = y;
        out[1] = c[0] - y;
        out[2] = c[2] - y;
    };
    float here[3];
    coordinates(v, here);
    const Ink *best = &palette[0];
    float best_distance = 1e30f;
    for (size_t i = 0; i < (red ? 3u : 2u); i++) {
        float there[3];
        coordinates(palette[i].rgb, there);
        float d = 0;
        for (int c = 0; c < 3; c++) d += (here[c] - there[c]) * (here[c] - there[c]);
        if (d < best_distance) {
            best_distance = d;
            best = &palette[i];
        }
    }
    return *best;
}

// Floyd-Steinberg, serpentine, clamped, on a picture of linear floats.
inline epdimage::Picture diffuse(std::vector<float> work, int w, int h, bool red)
{
    const std::array<Ink, 3> palette = inks();
    epdimage::Picture out(w, h);
    auto at = [&](int x, int y) { return &work[(size_t(y) * w + x) * 3]; };
    auto spread = [&](int x, int y, const float *error, float share) {
        if (x < 0 || x >= w || y >= h) return;
        float *p = at(x, y);
        for (int c = 0; c < 3; c++) p[c] += error[c] * share;
    };
    for (int y = 0; y < h; y++) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < w; i++) {
            const int x = forward ? i : w - 1 - i;
            float *p = at(x, y);
            for (int c = 0; c < 3; c++) p[c] = std::clamp(p[c], 0.0f, 1.0f);
            const Ink &ink = nearest_ink(palette, p, red);
            out.at(x, y) = ink.colour;
            const float error[3] = {p[0] - ink.rgb[0], p[1] - ink.rgb[1], p[2] - ink.rgb[2]};
            spread(x + step, y, error, 7.0f / 16);
            spread(x - step, y + 1, error, 3.0f / 16);
            spread(x, y + 1, error, 5.0f / 16);
            spread(x + step, y + 1, error, 1.0f / 16);
        }
    }
    return out;
}

constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

inline epdimage::Picture ordered(const std::vector<float> &work, int w, int h, bool red)
{
    const float red_level = inks()[2].rgb[0];
    epdimage::Picture out(w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float t = (kBayer8[y % 8][x % 8] + 0.5f) / 64.0f;
            const float *v = &work[(size_t(y) * w + x) * 3];
            float wh = std::clamp((v[1] + v[2]) / 2, 0.0f, 1.0f);
            float r = red ? std::max(0.0f, (v[0] - wh) / red_level) : 0.0f;
            if (!red) wh = std::clamp(v[0], 0.0f, 1.0f);
            if (wh + r > 1) {
                const float scale = 1 / (wh + r);
                wh *= scale;
                r *= scale;
            }
            const float black = 1 - wh - r;
            out.at(x, y) = t < black ? Colour::Black : t < black + r ? Colour::Red : Colour::White;
        }
    }
    return out;
}

// The planes one pixel at a time, each at its byte and bit.
inline png2epd::Planes pack(const epdimage::Picture &picture)
{
    const bool portrait = picture.width == png2epd::kLandscapeHeight && picture.height == png2epd::kLandscapeWidth;
    png2epd::Planes planes;
    planes.bw.fill(0xFF);
    planes.red.fill(0xFF);
    for (int x = 0; x < png2epd::kLandscapeWidth; x++) {
        for (int y = 0; y < png2epd::kLandscapeHeight; y++) {
            const Colour c = portrait ? picture.at(png2epd::kLandscapeHeight - 1 - y, x) : picture.at(x, y);
            if (c == Colour::Black) {
                planes.bw[epdimage::plane_byte(x, y)] &= uint8_t(~epdimage::plane_bit(y));
            } else if (c == Colour::Red) {
                planes.red[epdimage::plane_byte(x, y)] &= uint8_t(~epdimage::plane_bit(y));
            }
        }
    }
    return planes;
}

// The whole reduction to the panel's picture, as png2epd::separate defines it.
inline epdimage::Picture separate(const epdimage::Rgba &original, const Options &options)
{
    const epdimage::Rgba source =
        options.rotate % 360 == 0 ? original : png2epd::rotated(original, options.rotate);
    const png2epd::Dither how = png2epd::chosen_dither(source, options);
    if (how == png2epd::Dither::None) {
        const epdimage::Rgba scaled = conversion_reference::resample(source, options);
        epdimage::Picture picture(int(scaled.width), int(scaled.height));
        for (int y = 0; y < picture.height; y++) {
            for (int x = 0; x < picture.width; x++) {
                const uint8_t *p = scaled.at(uint32_t(x), uint32_t(y));
                picture.at(x, y) = png2epd::classify(p[0], p[1], p[2], options);
            }
        }
        return picture;
    }
    const Channels scaled = conversion_reference::resample_channels(source, options, true);
    std::vector<float> work(scaled.rgb.begin(), scaled.rgb.end());
    const bool red = options.colours == png2epd::Colours::BlackWhiteRed;
    if (!red) {
        for (size_t i = 0; i < work.size(); i += 3) {
            const float y = kLuma[0] * work[i] + kLuma[1] * work[i + 1] + kLuma[2] * work[i + 2];
            work[i] = work[i + 1] = work[i + 2] = y;
        }
    }
    return how == png2epd::Dither::Ordered ? ordered(work, scaled.width, scaled.height, red)
                                           : diffuse(std::move(work), scaled.width, scaled.height, red);
}

}  // namespace conversion_reference
