// The conversion written the plain way, from what each step is defined to do, one pixel at
// a time and in doubles where the definition says so: the reference the converter's faster
// paths (error carried along two rows, pictures copied rather than summed, colours settled
// early, levels looked up, inks picked without branches, planes packed eight pixels at once)
// are checked against, plane for plane. It has its own sRGB curve, inks, turns, scaling,
// tone, red rule and split of a page's ink; of the converter it takes only the options'
// types. Header-only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "convert.h"

namespace epd_conversion_reference {

using epd_convert::Options;
using epd_image::Colour;

// The panel as the pictures show it.
constexpr int kPanelLong = 250, kPanelShort = 122;
constexpr uint8_t kInkRgb[3][3] = {{255, 255, 255}, {0, 0, 0}, {200, 0, 0}};  // white, black, red
constexpr Colour kInkColour[3] = {Colour::White, Colour::Black, Colour::Red};

// The sRGB curve, from its definition: an 8-bit value to linear light, rounded to float.
inline float decoded(uint8_t value)
{
    const double s = value / 255.0;
    return float(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
}

// And back, as the converter defines it: the curve at 4096 steps in [0, 1] of light, straight
// between them, unrounded (0-255).
inline float encoded(float light)
{
    static const std::vector<float> steps = [] {
        std::vector<float> t(4097);
        for (int i = 0; i <= 4096; i++) {
            const double l = double(i) / 4096;
            t[size_t(i)] = float(255.0 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055));
        }
        return t;
    }();
    const float at = std::clamp(light, 0.0f, 1.0f) * 4096;
    const int i = std::min(int(at), 4095);
    return steps[size_t(i)] + (steps[size_t(i) + 1] - steps[size_t(i)]) * (at - float(i));
}

inline uint8_t encoded_byte(float light)
{
    return uint8_t(std::clamp(std::lround(encoded(light)), 0L, 255L));
}

inline int width_of(const Options &o)
{
    return o.width > 0 ? o.width : o.portrait ? kPanelShort
                                              : kPanelLong;
}

inline int height_of(const Options &o)
{
    return o.height > 0 ? o.height : o.portrait ? kPanelLong
                                                : kPanelShort;
}

// The picture turned clockwise by `degrees` (0, 90, 180 or 270).
inline epd_image::Rgba turned(const epd_image::Rgba &in, int degrees)
{
    epd_image::Rgba out = in;
    for (int q = 0; q < (degrees / 90) % 4; q++) {
        epd_image::Rgba next(out.height, out.width);
        for (uint32_t y = 0; y < next.height; y++) {
            for (uint32_t x = 0; x < next.width; x++) {
                // A quarter clockwise: the left column, read from the bottom, becomes the top row.
                std::copy(out.at(y, out.height - 1 - x), out.at(y, out.height - 1 - x) + 4, next.at(x, y));
            }
        }
        out = next;
    }
    return out;
}

// Whether nine in ten pixels (over white where transparent) lie near white (every channel at
// least 200), black (every channel at most 60) or red (red at least 140, the others at most
// 60); pictures above a million pixels are sampled evenly.
inline bool drawn(const epd_image::Rgba &p)
{
    const size_t count = size_t(p.width) * p.height;
    const size_t stride = std::max<size_t>(1, count / (1u << 20));
    size_t seen = 0, near = 0;
    for (size_t i = 0; i < count; i += stride, seen++) {
        const uint8_t *q = &p.pixels[i * 4];
        int c[3];
        for (int k = 0; k < 3; k++) c[k] = (q[k] * q[3] + 255 * (255 - q[3])) / 255;
        const bool white = c[0] >= 200 && c[1] >= 200 && c[2] >= 200;
        const bool black = c[0] <= 60 && c[1] <= 60 && c[2] <= 60;
        const bool red = c[0] >= 140 && c[1] <= 60 && c[2] <= 60;
        near += white || black || red;
    }
    return near * 10 >= seen * 9;
}

inline epd_convert::Dither dither_for(const epd_image::Rgba &source, const Options &o)
{
    if (o.separation == epd_convert::Separation::Threshold) return epd_convert::Dither::None;
    if (o.dither != epd_convert::Dither::Auto) return o.dither;
    return drawn(source) ? epd_convert::Dither::None : epd_convert::Dither::Diffusion;
}

// One source sample and its share of a target pixel; the shares of a pixel add up to 1 once
// taps_for has divided them by their total.
struct Tap {
    uint32_t index;
    double weight;
};

// How one axis of the target lies on the source: target pixel first + i covers the source from
// start + i * step to start + (i + 1) * step, for i below count. Target pixels outside that run
// get no taps and stay white.
struct AxisMap {
    int size;
    int first;
    int count;
    double start;
    double step;
};

// Weighs each source sample by the length of it that a target pixel covers. Five samples on two
// pixels give a step of 2.5: pixel 0 covers 0 to 2.5, so samples 0, 1 and 2 weigh 1, 1 and 0.5,
// which become 0.4, 0.4 and 0.2.
inline std::vector<std::vector<Tap>> taps_for(const AxisMap &map, uint32_t source_size)
{
    std::vector<std::vector<Tap>> taps(map.size);
    for (int i = 0; i < map.count; i++) {
        double lo = std::max(0.0, map.start + i * map.step);
        double hi = std::min(double(source_size), map.start + (i + 1) * map.step);
        // An interval left empty by the clipping takes one sample's length inside the source
        // instead, so that the total divided by below is not zero.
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
        // Dividing by what was really covered keeps the brightness right where the source's edge
        // cut the interval short, and where an enlarged pixel covers only part of one sample.
        for (Tap &t : out) t.weight /= total;
    }
    return taps;
}

struct Channels {
    int width = 0;
    int height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // the part the picture covers
    std::vector<double> rgb;
};

// Area average in linear light, transparency over white.
inline Channels resample_channels(const epd_image::Rgba &source, const Options &options)
{
    const int width = width_of(options);
    const int height = height_of(options);
    const double sw = source.width;
    const double sh = source.height;

    AxisMap mx{width, 0, width, 0.0, 0.0};
    AxisMap my{height, 0, height, 0.0, 0.0};
    if (options.fit == epd_convert::Fit::Crop) {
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

    auto value = [&](const uint8_t *p, int c) {
        const double a = p[3] / 255.0;
        return double(decoded(p[c])) * a + (1.0 - a);
    };

    std::vector<double> across(size_t(width) * source.height * 3, 1.0);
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
    out.left = mx.first;
    out.right = mx.first + mx.count;
    out.top = my.first;
    out.bottom = my.first + my.count;
    out.rgb.assign(size_t(width) * height * 3, 1.0);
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

// The tone controls on the covered part, in sRGB values 0-1 and doubles, each step clamped:
// gamma (v^(1/gamma)), brightness (times), contrast (away from the part's mean grey, by the
// 601 weights), saturation (away from each pixel's grey), sharpness (away from a 3 x 3
// smoothing weighted 5 in the middle and 1 around, the part's edge pixels repeated).
inline void toned(std::vector<float> &light, int w, const Channels &c, const epd_convert::Tone &tone)
{
    const int pw = c.right - c.left, ph = c.bottom - c.top;
    const bool neutral = tone.gamma == 1.0 && tone.brightness == 1.0 && tone.contrast == 1.0 &&
                         tone.saturation == 1.0 && tone.sharpness == 1.0;
    if (neutral || pw <= 0 || ph <= 0) return;
    auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
    auto grey = [](const double *v) { return 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2]; };
    std::vector<double> p(size_t(pw) * ph * 3);
    for (int y = 0; y < ph; y++) {
        for (int x = 0; x < pw; x++) {
            for (int k = 0; k < 3; k++) {
                const double l = clamp01(light[(size_t(c.top + y) * w + c.left + x) * 3 + k]);
                double v = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
                if (tone.gamma != 1.0) v = std::pow(v, 1.0 / tone.gamma);
                p[(size_t(y) * pw + x) * 3 + k] = clamp01(0.0 + (v - 0.0) * tone.brightness);
            }
        }
    }
    auto away = [&](double *v, const double *from, double factor) {
        for (int k = 0; k < 3; k++) v[k] = clamp01(from[k] + (v[k] - from[k]) * factor);
    };
    if (tone.contrast != 1.0) {
        double sum = 0;
        for (size_t i = 0; i < p.size(); i += 3) sum += grey(&p[i]);
        const double mean = sum / double(p.size() / 3);
        const double from[3] = {mean, mean, mean};
        for (size_t i = 0; i < p.size(); i += 3) away(&p[i], from, tone.contrast);
    }
    if (tone.saturation != 1.0) {
        for (size_t i = 0; i < p.size(); i += 3) {
            const double g = grey(&p[i]);
            const double from[3] = {g, g, g};
            away(&p[i], from, tone.saturation);
        }
    }
    if (tone.sharpness != 1.0) {
        const std::vector<double> before = p;
        for (int y = 0; y < ph; y++) {
            for (int x = 0; x < pw; x++) {
                double smooth[3] = {0, 0, 0};
                for (int dy = -1; dy <= 1; dy++) {
                    for (int dx = -1; dx <= 1; dx++) {
                        const int sx = std::clamp(x + dx, 0, pw - 1), sy = std::clamp(y + dy, 0, ph - 1);
                        const double k = dx == 0 && dy == 0 ? 5.0 : 1.0;
                        for (int ch = 0; ch < 3; ch++) smooth[ch] = smooth[ch] + k * before[(size_t(sy) * pw + sx) * 3 + ch];
                    }
                }
                for (double &v : smooth) v /= 13;
                away(&p[(size_t(y) * pw + x) * 3], smooth, tone.sharpness);
            }
        }
    }
    for (int y = 0; y < ph; y++) {
        for (int x = 0; x < pw; x++) {
            for (int k = 0; k < 3; k++) {
                const double s = p[(size_t(y) * pw + x) * 3 + k];
                light[(size_t(c.top + y) * w + c.left + x) * 3 + k] =
                    float(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
            }
        }
    }
}

// How far a colour (8-bit sRGB) may take red, 0-1, by the rule: Strong wants red the
// strongest channel, a hue from 15 degrees towards magenta to 9 towards yellow (none past 30
// and 13), a saturation (chroma over the strongest channel) from 0.65 (none to 0.5) and a
// chroma from 70 levels (none to 40), each a straight ramp, the three multiplied; Any wants a
// chroma from 24 levels (none to 8); None gives none.
inline float red_rule(const uint8_t *c, epd_convert::RedRule rule)
{
    auto ramp = [](float v, float none, float full) { return std::clamp((v - none) / (full - none), 0.0f, 1.0f); };
    const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    const float chroma = float(hi - lo);
    switch (rule) {
    case epd_convert::RedRule::None: return 0.0f;
    case epd_convert::RedRule::Any: return ramp(chroma, 8.0f, 24.0f);
    case epd_convert::RedRule::Strong: break;
    }
    if (c[0] != hi || hi == lo) return 0.0f;
    const float hue = 60.0f * float(int(c[1]) - int(c[2])) / chroma;
    const float by_hue = hue >= 0 ? 1.0f - ramp(hue, 9.0f, 13.0f) : 1.0f - ramp(-hue, 15.0f, 30.0f);
    return by_hue * ramp(chroma / float(hi), 0.5f, 0.65f) * ramp(chroma, 40.0f, 70.0f);
}

// The luminance a page's split reads: ITU-R 601 weights on the 8-bit values, in whole numbers.
inline int page_luminance(const uint8_t *c)
{
    return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
}

// A page's split between ink and paper from its luminances: Otsu's split (ink below it) by
// the between-class variance, the middle of the splits that reach the best (within a
// relative 1e-12); then the threshold a quarter of the way from the paper's mean (the side
// with more pixels) to the ink's, rounded, 1-255. One tone: 128.
inline int page_split(const std::array<uint64_t, 256> &h)
{
    auto side = [&](int from, int to, double &mean) {
        uint64_t n = 0;
        double sum = 0;
        for (int v = from; v < to; v++) {
            n += h[v];
            sum += double(v) * double(h[v]);
        }
        mean = n ? sum / double(n) : 0.0;
        return n;
    };
    double best = -1;
    int first = 128, last = 128;
    for (int t = 1; t < 256; t++) {
        double dark, light;
        const uint64_t below = side(0, t, dark), above = side(t, 256, light);
        if (below == 0 || above == 0) continue;
        const double variance = double(below) * double(above) * (light - dark) * (light - dark);
        if (variance > best * (1 + 1e-12)) {
            best = variance;
            first = last = t;
        } else if (variance >= best * (1 - 1e-12)) {
            last = t;
        }
    }
    if (best < 0) return 128;
    double dark, light;
    const int split = (first + last + 1) / 2;
    const uint64_t n_dark = side(0, split, dark), n_light = side(split, 256, light);
    const double t = n_light >= n_dark ? light - (light - dark) / 4 : dark + (light - dark) / 4;
    return std::clamp(int(t + 0.5), 1, 255);
}

struct Ink {
    Colour colour;
    float rgb[3];
};

inline std::array<Ink, 3> inks()
{
    std::array<Ink, 3> out{};
    for (int i = 0; i < 3; i++) {
        out[i].colour = kInkColour[i];
        for (int c = 0; c < 3; c++) out[i].rgb[c] = decoded(kInkRgb[i][c]);
    }
    return out;
}

constexpr float kLuma[3] = {0.2126f, 0.7152f, 0.0722f};

// The nearest ink by lightness and the colour's distances from it in red and blue (plain RGB
// distance would take red for mid-greys); ties to the earlier of white, black, red; black
// only when `black`.
inline const Ink &nearest_ink(const std::array<Ink, 3> &palette, const float *v, bool red, bool black = true)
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
        if (palette[i].colour == Colour::Black && !black) continue;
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

// A dithered picture's light as the glass shows it: each pixel's CIELAB lightness (by its
// luminance y) kept in its place between the glass's black (L* 20) and white (L* 79), as a
// share of the way from that black's luminance to that white's; each channel raised by that
// share less y, times 1 less the pixel's red weight, clamped (with no red at all, each pixel
// the grey of that share). The share is taken at 4096
// steps of luminance, straight between; white paper stays as it is.
inline void onto_the_glass(std::vector<float> &work, const std::vector<float> &weights)
{
    auto lightness = [](double y) { return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : 24389.0 / 27.0 * y; };
    auto luminance = [](double l) {
        const double f = (l + 16.0) / 116.0;
        return l > 8.0 ? f * f * f : l / (24389.0 / 27.0);
    };
    static const std::vector<float> shares = [&] {
        const double glass_black = 20.0, glass_white = 79.0;
        std::vector<float> g;
        for (int i = 0; i <= 4096; i++) {
            const double kept = glass_black + lightness(double(i) / 4096) * (glass_white - glass_black) / 100.0;
            g.push_back(float((luminance(kept) - luminance(glass_black)) /
                              (luminance(glass_white) - luminance(glass_black))));
        }
        return g;
    }();
    for (size_t i = 0; i < work.size(); i += 3) {
        float *v = &work[i];
        if (v[0] == 1.0f && v[1] == 1.0f && v[2] == 1.0f) continue;
        const float y = std::clamp(kLuma[0] * v[0] + kLuma[1] * v[1] + kLuma[2] * v[2], 0.0f, 1.0f);
        const float at = y * 4096;
        const int step = std::min(int(at), 4095);
        const float share = shares[size_t(step)] + (shares[size_t(step) + 1] - shares[size_t(step)]) * (at - float(step));
        if (weights.empty()) {  // black and white only: the grey of that share
            v[0] = v[1] = v[2] = share;
            continue;
        }
        const float w = weights[i / 3];
        const float lift = (share - y) * (1.0f - w);
        for (int c = 0; c < 3; c++) v[c] = std::clamp(v[c] + lift, 0.0f, 1.0f);
    }
}

// The colour of a pixel kept as far as its red weight says, the rest its grey.
inline void towards_grey(float *v, float weight)
{
    // The luma factors add up to 1, so pulling the channels towards y leaves the luma unchanged:
    // weight 0 gives pure grey, 0.5 half the colour.
    if (weight >= 1.0f) return;
    const float y = kLuma[0] * v[0] + kLuma[1] * v[1] + kLuma[2] * v[2];
    for (int c = 0; c < 3; c++) v[c] = y + (v[c] - y) * weight;
}

// Floyd-Steinberg, serpentine, clamped, on a picture of linear floats; `weights` empty for
// black and white only. A pixel that `red_white` marks is red or white, never black; with a
// weight of 0 white, and it passes on no error.
inline epd_image::Picture diffuse(std::vector<float> work, const std::vector<float> &weights,
                                  const std::vector<bool> &red_white, int w, int h)
{
    const bool red = !weights.empty();
    const std::array<Ink, 3> palette = inks();
    epd_image::Picture out(w, h);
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
            const float weight = red ? weights[size_t(y) * w + x] : 0.0f;
            const bool mix = red && red_white[size_t(y) * w + x];
            if (red) towards_grey(p, weight);
            const bool paper = (p[0] == 1.0f && p[1] == 1.0f && p[2] == 1.0f) || (mix && weight == 0.0f);
            const Ink &ink = paper ? palette[0] : nearest_ink(palette, p, red && weight > 0.0f, !mix);
            out.at(x, y) = ink.colour;
            const float error[3] = {paper ? 0.0f : p[0] - ink.rgb[0], paper ? 0.0f : p[1] - ink.rgb[1],
                                    paper ? 0.0f : p[2] - ink.rgb[2]};
            spread(x + step, y, error, 7.0f / 16);
            spread(x - step, y + 1, error, 3.0f / 16);
            spread(x, y + 1, error, 5.0f / 16);
            spread(x + step, y + 1, error, 1.0f / 16);
        }
    }
    return out;
}

constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
};

inline epd_image::Picture ordered(const std::vector<float> &work, const std::vector<float> &weights,
                                  const std::vector<bool> &red_white, int w, int h)
{
    const bool red = !weights.empty();
    const float red_level = inks()[2].rgb[0];
    epd_image::Picture out(w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float t = (kBayer8[y % 8][x % 8] + 0.5f) / 64.0f;
            float v[3] = {work[(size_t(y) * w + x) * 3], work[(size_t(y) * w + x) * 3 + 1],
                          work[(size_t(y) * w + x) * 3 + 2]};
            if (red) towards_grey(v, weights[size_t(y) * w + x]);
            float wh = std::clamp((v[1] + v[2]) / 2, 0.0f, 1.0f);
            float r = red ? std::max(0.0f, (v[0] - wh) / red_level) : 0.0f;
            if (!red) wh = std::clamp(v[0], 0.0f, 1.0f);
            if (wh + r > 1) {
                const float scale = 1 / (wh + r);
                wh *= scale;
                r *= scale;
            }
            float black = 1 - wh - r;
            if (red && red_white[size_t(y) * w + x]) {  // white and red alone, as they stand
                const bool none = weights[size_t(y) * w + x] == 0.0f || wh + r <= 0;
                const float both = none ? 1.0f : wh + r;
                r = none ? 0.0f : r / both;
                black = 0;
            }
            out.at(x, y) = t < black ? Colour::Black : t < black + r ? Colour::Red
                                                                     : Colour::White;
        }
    }
    return out;
}

// The planes one pixel at a time in the column layout: byte row x is landscape column x,
// 16 bytes a row, the bit of row y (most significant first) in byte y / 8; 0 is ink.
inline epd_convert::Planes pack(const epd_image::Picture &picture)
{
    const bool portrait = picture.width == kPanelShort && picture.height == kPanelLong;
    epd_convert::Planes planes;
    planes.bw.fill(0xFF);
    planes.red.fill(0xFF);
    for (int x = 0; x < kPanelLong; x++) {
        for (int y = 0; y < kPanelShort; y++) {
            // An upright picture shows turned a quarter anticlockwise.
            const Colour c = portrait ? picture.at(kPanelShort - 1 - y, x) : picture.at(x, y);
            const size_t byte = size_t(x) * 16 + size_t(y) / 8;
            const uint8_t bit = uint8_t(0x80 >> (y % 8));
            if (c == Colour::Black) planes.bw[byte] &= uint8_t(~bit);
            if (c == Colour::Red) planes.red[byte] &= uint8_t(~bit);
        }
    }
    return planes;
}

// The planes of the canvas's layout, one pixel at a time.
inline epd_convert::RowPlanes pack_rows(const epd_image::Picture &picture)
{
    epd_convert::RowPlanes planes;
    planes.width = picture.width;
    planes.height = picture.height;
    planes.pitch = (picture.width + 7) / 8;
    planes.bw.assign(size_t(planes.pitch) * picture.height, 0xFF);
    planes.red.assign(planes.bw.size(), 0xFF);
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            const size_t byte = size_t(y) * planes.pitch + x / 8;
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            if (picture.at(x, y) == Colour::Black) planes.bw[byte] &= uint8_t(~bit);
            if (picture.at(x, y) == Colour::Red) planes.red[byte] &= uint8_t(~bit);
        }
    }
    return planes;
}

// CIELAB (D65) of an sRGB colour (values 0-255), in doubles.
inline std::array<double, 3> lab(double r, double g, double b)
{
    auto linear = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    auto f = [](double t) {
        const double d = 6.0 / 29.0;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    const double lr = linear(r), lg = linear(g), lb = linear(b);
    const double fx = f((0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047);
    const double fy = f(0.2126 * lr + 0.7152 * lg + 0.0722 * lb);
    const double fz = f((0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

inline double lab_distance(const std::array<double, 3> &p, const std::array<double, 3> &q)
{
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

inline double to_greys(const std::array<double, 3> &c)
{
    const double off = c[0] < 0 ? -c[0] : c[0] > 100 ? c[0] - 100
                                                     : 0;
    return std::sqrt(off * off + c[1] * c[1] + c[2] * c[2]);
}

// The least CIELAB distance to the 256 even steps in sRGB values from the panel's red, or
// from pure red, to white.
inline double to_red_white(const std::array<double, 3> &c)
{
    static const std::vector<std::array<double, 3>> segments = [] {
        std::vector<std::array<double, 3>> points;
        for (const double red : {200.0, 255.0}) {
            for (int k = 0; k <= 255; k++) {
                const double t = k / 255.0;
                const double r = red + (255.0 - red) * t, gb = 0.0 + (255.0 - 0.0) * t;
                points.push_back(lab(r, gb, gb));
            }
        }
        return points;
    }();
    double least = 1e30;
    for (const auto &point : segments) least = std::min(least, lab_distance(c, point));
    return least;
}

// A mix of red and white: within CIELAB 10 of the red-white steps and nearer them than the
// greys (L from 0 to 100, no colour). A mix of black and white: within 10 of the greys and
// no red-white mix.
enum class Mix {
    None,
    RedWhite,
    BlackWhite
};

inline Mix mix_of(const uint8_t *c)
{
    static std::map<uint32_t, Mix> known;  // (the tests' pictures repeat their colours)
    const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    const auto here = lab(c[0], c[1], c[2]);
    const double grey = to_greys(here), red_white = to_red_white(here);
    const Mix mix = red_white <= 10 && (grey > 10 || red_white < grey) ? Mix::RedWhite
                    : grey <= 10                                       ? Mix::BlackWhite
                                                                       : Mix::None;
    return known[key] = mix;
}

// One pixel undithered, from its 8-bit sRGB values, for a picture that may take red and no
// threshold: a red-white mix is red or white, whichever it lies nearer in CIELAB; a
// black-white mix is never red. Then, and otherwise: red where its weight is at least a half
// and it is red (nearest the red ink in plain 8-bit RGB, ties to white then black; or, with a
// threshold, R - max(G, B) at least the redness), else black below `threshold`.
inline Colour undithered(const uint8_t *c, float weight, int threshold, const Options &options)
{
    const bool mixes = options.separation == epd_convert::Separation::Nearest && options.red != epd_convert::RedRule::None;
    const Mix mix = mixes ? mix_of(c) : Mix::None;
    const bool black_white = mix == Mix::BlackWhite;
    if (mix == Mix::RedWhite) {
        const auto here = lab(c[0], c[1], c[2]);
        return lab_distance(here, lab(200, 0, 0)) < lab_distance(here, lab(255, 255, 255)) ? Colour::Red : Colour::White;
    }
    if (weight >= 0.5f && !black_white) {
        bool red;
        if (options.separation == epd_convert::Separation::Threshold) {
            red = int(c[0]) - int(std::max(c[1], c[2])) >= options.redness_threshold;
        } else {
            int d[3];
            for (int i = 0; i < 3; i++) {
                d[i] = 0;
                for (int k = 0; k < 3; k++) d[i] += (c[k] - kInkRgb[i][k]) * (c[k] - kInkRgb[i][k]);
            }
            red = d[2] < d[0] && d[2] < d[1];
        }
        if (red) return Colour::Red;
    }
    return page_luminance(c) < threshold ? Colour::Black : Colour::White;
}

// The whole reduction to the target's picture.
inline epd_image::Picture separate(const epd_image::Rgba &original, const Options &options)
{
    // Turned as asked; with nothing asked, a portrait picture for a landscape target a quarter.
    int turn = options.rotate;
    if (turn % 360 == 0 && options.turn_portrait && original.height > original.width &&
        width_of(options) > height_of(options)) {
        turn = 90;
    }
    const epd_image::Rgba source = turned(original, turn);
    const epd_convert::Dither how = dither_for(source, options);
    const Channels scaled = resample_channels(source, options);
    const int w = scaled.width, h = scaled.height;

    std::vector<float> work(scaled.rgb.size());
    for (size_t i = 0; i < work.size(); i++) work[i] = float(scaled.rgb[i]);
    toned(work, w, scaled, options.tone);
    std::vector<uint8_t> srgb;
    for (float v : work) srgb.push_back(encoded_byte(v));
    std::vector<float> weights;
    if (options.red != epd_convert::RedRule::None) {
        for (size_t i = 0; i < size_t(w) * h; i++) weights.push_back(red_rule(&srgb[i * 3], options.red));
    }
    auto weight = [&](size_t i) { return weights.empty() ? 0.0f : weights[i]; };

    if (how == epd_convert::Dither::None) {
        int threshold = 128;
        if (options.separation == epd_convert::Separation::Threshold) {
            threshold = options.luminance_threshold;
        } else if (options.dither == epd_convert::Dither::Auto) {
            std::array<uint64_t, 256> histogram{};
            for (int y = scaled.top; y < scaled.bottom; y++) {
                for (int x = scaled.left; x < scaled.right; x++) {
                    const size_t i = size_t(y) * w + x;
                    const uint8_t *c = &srgb[i * 3];
                    if (undithered(c, weight(i), 0, options) != Colour::Red) histogram[page_luminance(c)]++;
                }
            }
            threshold = page_split(histogram);
        }
        epd_image::Picture picture(w, h);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const size_t i = size_t(y) * w + x;
                picture.at(x, y) = undithered(&srgb[i * 3], weight(i), threshold, options);
            }
        }
        return picture;
    }
    // Dithered, red-white mixes are read at the middle of their 4 x 4 x 4 cell of the cube, and
    // a black-white mix takes no red.
    std::vector<bool> red_white(size_t(w) * h, false);
    if (!weights.empty()) {
        for (int y = scaled.top; y < scaled.bottom; y++) {
            for (int x = scaled.left; x < scaled.right; x++) {
                const size_t i = size_t(y) * w + x;
                const uint8_t *c = &srgb[i * 3];
                const uint8_t middle[3] = {uint8_t(c[0] / 4 * 4 + 2), uint8_t(c[1] / 4 * 4 + 2), uint8_t(c[2] / 4 * 4 + 2)};
                red_white[i] = mix_of(middle) == Mix::RedWhite;
                if (!red_white[i] && weights[i] > 0.0f && mix_of(c) == Mix::BlackWhite) weights[i] = 0.0f;
            }
        }
    }
    onto_the_glass(work, weights);
    if (weights.empty()) {
        for (size_t i = 0; i < work.size(); i += 3) {
            const float y = kLuma[0] * work[i] + kLuma[1] * work[i + 1] + kLuma[2] * work[i + 2];
            work[i] = work[i + 1] = work[i + 2] = y;
        }
    }
    return how == epd_convert::Dither::Ordered ? ordered(work, weights, red_white, w, h)
                                               : diffuse(std::move(work), weights, red_white, w, h);
}

}  // namespace epd_conversion_reference
