// The converter's scaling, colour reduction and packing written the plain way, in doubles
// and one pixel at a time, as the converter first did them: the reference its faster paths
// (error carried along two rows, the letterbox's white skipped, planes packed a byte at a
// time, rows packed a byte at a time) are checked against, plane for plane. It takes the
// converter's per-pixel rules as they are (the sRGB curve, the red weight, the tone, the
// split of a page's ink), which tests of their own hold to what they promise. Header-only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "convert.h"
#include "dither.h"
#include "orientation.h"
#include "page.h"
#include "red_rule.h"
#include "scale.h"
#include "tone.h"

namespace conversion_reference {

using png2epd::Options;
using epdimage::Colour;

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

// Area average, transparency over white, in sRGB values or linear light.
inline Channels resample_channels(const epdimage::Rgba &source, const Options &options, bool linear)
{
    const int width = png2epd::target_width(options);
    const int height = png2epd::target_height(options);
    const double sw = source.width;
    const double sh = source.height;

    AxisMap mx{width, 0, width, 0.0, 0.0};
    AxisMap my{height, 0, height, 0.0, 0.0};
    if (options.fit == png2epd::Fit::Crop) {
        // The smaller ratio keeps the cropped area inside the source on both axes. For 1000 x 500
        // on 250 x 122 the ratios are 4 and about 4.1, so the step is 4: the full width is used,
        // and 488 rows from row 6.
        const double step = std::min(sw / width, sh / height);
        mx.step = my.step = step;
        mx.start = (sw - width * step) / 2.0;
        my.start = (sh - height * step) / 2.0;
    } else {
        // The smaller scale makes the whole picture fit. For 1000 x 500 on 250 x 122 it is 0.244:
        // 244 x 122 pixels, with 3 white columns on each side. The clamp leaves a very thin
        // picture at least one pixel.
        const double scale = std::min(width / sw, height / sh);
        mx.count = std::clamp(int(std::lround(sw * scale)), 1, width);
        my.count = std::clamp(int(std::lround(sh * scale)), 1, height);
        mx.first = (width - mx.count) / 2;
        my.first = (height - my.count) / 2;
        // The steps come from the rounded counts, not from the scale, so that the covered pixels
        // span the source exactly from edge to edge.
        mx.step = sw / mx.count;
        my.step = sh / my.count;
    }
    const auto xtaps = taps_for(mx, source.width);
    const auto ytaps = taps_for(my, source.height);

    const double white = linear ? 1.0 : 255.0;
    // One channel laid over white by its alpha. The blend happens in the space being averaged, so
    // a fully transparent pixel counts as white whatever colour it holds.
    auto value = [&](const uint8_t *p, int c) {
        const double a = p[3] / 255.0;
        const double v = linear ? double(png2epd::linear_of(p[c])) : double(p[c]);
        return v * a + white * (1.0 - a);
    };

    // First pass: each source row is averaged across to the target width, still at the source's
    // height, so that the second pass only has to average down the columns.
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
    out.left = mx.first;
    out.right = mx.first + mx.count;
    out.top = my.first;
    out.bottom = my.first + my.count;
    out.rgb.assign(size_t(width) * height * 3, white);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Outside the picture on either axis there is nothing to average, and the white from
            // the assign stays as the letterbox.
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

struct Ink {
    Colour colour;
    float rgb[3];
};

// The order matters: nearest_ink leaves red out by looking at the first two only, and ordered
// takes the red ink from index 2.
inline std::array<Ink, 3> inks()
{
    auto ink = [](Colour c) {
        const epdimage::Rgb s = epdimage::rgb_of(c);
        return Ink{c, {png2epd::linear_of(s.r), png2epd::linear_of(s.g), png2epd::linear_of(s.b)}};
    };
    return {ink(Colour::White), ink(Colour::Black), ink(Colour::Red)};
}

constexpr float kLuma[3] = {0.2126f, 0.7152f, 0.0722f};

// Compares in linear light by luma and by the red and blue differences from it. The comparison is
// strict, so at equal distance the earlier ink in the palette wins.
inline const Ink &nearest_ink(const std::array<Ink, 3> &palette, const float *v, bool red)
{
    // (red: whether red may be taken)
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
// black and white only.
inline epdimage::Picture diffuse(std::vector<float> work, const std::vector<float> &weights, int w, int h)
{
    const bool red = !weights.empty();
    const std::array<Ink, 3> palette = inks();
    epdimage::Picture out(w, h);
    auto at = [&](int x, int y) { return &work[(size_t(y) * w + x) * 3]; };
    // Shares that would fall off the sides or below the last row are dropped, not given to other
    // neighbours.
    auto spread = [&](int x, int y, const float *error, float share) {
        if (x < 0 || x >= w || y >= h) return;
        float *p = at(x, y);
        for (int c = 0; c < 3; c++) p[c] += error[c] * share;
    };
    for (int y = 0; y < h; y++) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < w; i++) {
            // Even rows run left to right and odd rows right to left; on a row 250 wide, an odd
            // row starts at x = 249 with a step of -1.
            const int x = forward ? i : w - 1 - i;
            float *p = at(x, y);
            // Clamping and greying come before the ink is chosen and the error taken, so what they
            // remove is lost and not passed on. Without the clamp, error could pile up in areas
            // that no ink can match.
            for (int c = 0; c < 3; c++) p[c] = std::clamp(p[c], 0.0f, 1.0f);
            const float weight = red ? weights[size_t(y) * w + x] : 0.0f;
            if (red) towards_grey(p, weight);
            // A weight of exactly 0 bars red altogether; any larger weight lets it compete on
            // distance, with the colour already reduced by that weight.
            const Ink &ink = nearest_ink(palette, p, red && weight > 0.0f);
            out.at(x, y) = ink.colour;
            const float error[3] = {p[0] - ink.rgb[0], p[1] - ink.rgb[1], p[2] - ink.rgb[2]};
            // The four shares add up to 16/16. They follow the row's direction through step, so
            // the largest goes to the pixel visited next and none to a pixel already done.
            spread(x + step, y, error, 7.0f / 16);
            spread(x - step, y + 1, error, 3.0f / 16);
            spread(x, y + 1, error, 5.0f / 16);
            spread(x + step, y + 1, error, 1.0f / 16);
        }
    }
    return out;
}

// Holds each value from 0 to 63 once, so a flat area gets its inks in proportion over every 8 x 8
// tile.
constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// Splits each pixel into shares of white, red and black and lets the tile's threshold pick one. No
// error is carried, so a pixel depends only on its own value and its position.
inline epdimage::Picture ordered(const std::vector<float> &work, const std::vector<float> &weights, int w, int h)
{
    const bool red = !weights.empty();
    const float red_level = inks()[2].rgb[0];
    epdimage::Picture out(w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // The half step keeps t strictly between 0 and 1, from 0.5/64 to 63.5/64, so a share
            // of 0 is never picked and a share of 1 always is.
            const float t = (kBayer8[y % 8][x % 8] + 0.5f) / 64.0f;
            float v[3] = {work[(size_t(y) * w + x) * 3], work[(size_t(y) * w + x) * 3 + 1],
                          work[(size_t(y) * w + x) * 3 + 2]};
            if (red) towards_grey(v, weights[size_t(y) * w + x]);
            float wh = std::clamp((v[1] + v[2]) / 2, 0.0f, 1.0f);
            // White lifts all channels alike, so what the first channel has above the other two
            // must come from red ink, measured in units of that ink's own linear red.
            float r = red ? std::max(0.0f, (v[0] - wh) / red_level) : 0.0f;
            if (!red) wh = std::clamp(v[0], 0.0f, 1.0f);
            // More than a full pixel of ink is scaled back in proportion, which leaves no black.
            if (wh + r > 1) {
                const float scale = 1 / (wh + r);
                wh *= scale;
                r *= scale;
            }
            const float black = 1 - wh - r;
            // The shares lie along 0 to 1 as black, red, white. With white 0.25 and red 0.25,
            // black ends at 0.5 and red at 0.75, so a table value of 40 (t about 0.63) gives red.
            out.at(x, y) = t < black ? Colour::Black : t < black + r ? Colour::Red : Colour::White;
        }
    }
    return out;
}

// The planes one pixel at a time, each at its byte and bit.
inline png2epd::Planes pack(const epdimage::Picture &picture)
{
    // A portrait picture is told by its size alone and turned while it is read: its top right
    // corner becomes the landscape's (0, 0).
    const bool portrait = picture.width == png2epd::kLandscapeHeight && picture.height == png2epd::kLandscapeWidth;
    png2epd::Planes planes;
    // Both planes start as all ones, which is white; ink clears a bit, and a pixel clears it in
    // one plane at most.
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

// The planes of the canvas's layout, one pixel at a time.
inline png2epd::RowPlanes pack_rows(const epdimage::Picture &picture)
{
    png2epd::RowPlanes planes;
    planes.width = picture.width;
    planes.height = picture.height;
    // Rounded up to whole bytes: a width of 122 takes 16 bytes a row, and the 6 spare bits at the
    // end stay 1.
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

// One pixel undithered, from its 8-bit sRGB values.
inline Colour undithered(const uint8_t *c, float weight, int threshold, const Options &options)
{
    // Below half weight red is not considered at all. A pixel that fails the red test goes on to
    // the black and white decision, as if it had no red weight.
    if (weight >= 0.5f) {
        const bool red = options.separation == png2epd::Separation::Threshold
                             ? int(c[0]) - int(std::max(c[1], c[2])) >= options.redness_threshold
                             : epdimage::nearest_colour(c[0], c[1], c[2], true) == Colour::Red;
        if (red) return Colour::Red;
    }
    // The factors add up to 1000, so the result stays within 0 to 255. For (200, 100, 50) it is
    // 124, black at a threshold of 128.
    const int luminance = (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
    return luminance < threshold ? Colour::Black : Colour::White;
}

// The whole reduction to the target's picture, as png2epd::separate defines it.
inline epdimage::Picture separate(const epdimage::Rgba &original, const Options &options)
{
    // Turned before anything is measured, because the fit depends on which source side is the wide
    // one.
    const epdimage::Rgba source =
        options.rotate % 360 == 0 ? original : png2epd::rotated(original, options.rotate);
    // Chosen from the turned source before scaling, so the choice does not see the averaged
    // pixels.
    const png2epd::Dither how = png2epd::chosen_dither(source, options);
    const Channels scaled = conversion_reference::resample_channels(source, options, true);
    const int w = scaled.width, h = scaled.height;

    // Toned in a frame of floats, as the converter tones.
    png2epd::Frame frame;
    frame.width = w;
    frame.height = h;
    frame.left = scaled.left, frame.right = scaled.right, frame.top = scaled.top, frame.bottom = scaled.bottom;
    for (size_t i = 0; i < size_t(w) * h; i++) {
        frame.light.push_back({float(scaled.rgb[i * 3]), float(scaled.rgb[i * 3 + 1]), float(scaled.rgb[i * 3 + 2])});
    }
    png2epd::apply_tone(frame, options.tone);
    std::vector<float> work;
    std::vector<uint8_t> srgb;
    // The same toned light is kept twice, at matching indices: linear for the dithering, and as
    // 8-bit sRGB for the red weights and the undithered path.
    for (const png2epd::Light &l : frame.light) {
        for (float v : {l.r, l.g, l.b}) {
            work.push_back(v);
            srgb.push_back(uint8_t(std::clamp(std::lround(png2epd::srgb_of(v)), 0L, 255L)));
        }
    }
    // Left empty when no red is wanted; diffuse and ordered take that emptiness as their sign to
    // use black and white only.
    std::vector<float> weights;
    if (options.red != png2epd::RedRule::None) {
        for (size_t i = 0; i < size_t(w) * h; i++) {
            weights.push_back(png2epd::red_weight(srgb[i * 3], srgb[i * 3 + 1], srgb[i * 3 + 2], options.red));
        }
    }
    auto weight = [&](size_t i) { return weights.empty() ? 0.0f : weights[i]; };

    if (how == png2epd::Dither::None) {
        // A threshold separation brings its own value, an automatic choice measures one from the
        // picture, and a dither of None asked for outright keeps 128.
        int threshold = 128;
        if (options.separation == png2epd::Separation::Threshold) {
            threshold = options.luminance_threshold;
        } else if (options.dither == png2epd::Dither::Auto) {
            png2epd::Histogram histogram{};
            // Only the part the picture covers is counted, as the letterbox's white would shift
            // the threshold.
            for (int y = scaled.top; y < scaled.bottom; y++) {
                for (int x = scaled.left; x < scaled.right; x++) {
                    const size_t i = size_t(y) * w + x;
                    const uint8_t *c = &srgb[i * 3];
                    // Pixels that will be red are left out of the histogram. The threshold of 0
                    // passed here is arbitrary, since the red decision does not depend on it.
                    if (undithered(c, weight(i), 0, options) != Colour::Red) {
                        histogram[(299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000]++;
                    }
                }
            }
            threshold = png2epd::ink_threshold(histogram);
        }
        epdimage::Picture picture(w, h);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const size_t i = size_t(y) * w + x;
                picture.at(x, y) = undithered(&srgb[i * 3], weight(i), threshold, options);
            }
        }
        return picture;
    }
    // Without red the colour is reduced to its luma in all three channels, because ordered then
    // reads only the first one and diffuse should not carry colour error.
    if (weights.empty()) {
        for (size_t i = 0; i < work.size(); i += 3) {
            const float y = kLuma[0] * work[i] + kLuma[1] * work[i + 1] + kLuma[2] * work[i + 2];
            work[i] = work[i + 1] = work[i + 2] = y;
        }
    }
    return how == png2epd::Dither::Ordered ? ordered(work, weights, w, h) : diffuse(std::move(work), weights, w, h);
}

}  // namespace conversion_reference
