/*
 * Adjusts the covered part of a scaled frame for gamma, brightness, contrast, saturation and
 * sharpness. Light is converted to sRGB values in a working copy, each step reads what the one
 * before left there, and the result goes back to linear light. The order matters: contrast, for
 * one, pivots on the mean left by gamma and brightness. The letterbox is neither read nor changed.
 */
#include "tone.h"

#include <cmath>
#include <vector>

namespace epd_convert {
namespace {

struct Rgbf {
    double r, g, b;
};

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0
                                   : v;
}

double to_srgb(double l)
{
    // Clamped first, as a sum of weights may land slightly past 1.
    l = clamp01(l);
    return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

double to_linear(double s)
{
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The grey of a colour as image editors take it (ITU-R 601 weights).
double grey_of(const Rgbf &c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Each channel moved away from `from` by `factor` (1: unchanged), clamped.
Rgbf away(const Rgbf &c, const Rgbf &from, double factor)
{
    // With a factor of 2 and `from` at 0.5, 0.6 becomes 0.7 and 0.9 is cut from 1.3 to 1. A factor
    // of 0 gives `from` itself.
    return {clamp01(from.r + (c.r - from.r) * factor), clamp01(from.g + (c.g - from.g) * factor),
            clamp01(from.b + (c.b - from.b) * factor)};
}

// A 3 x 3 smoothing (the centre weighted 5, each neighbour 1), neighbours past the covered
// part's edge taken as the edge pixel.
Rgbf smoothed(const std::vector<Rgbf> &p, int w, int h, int x, int y)
{
    Rgbf sum{0, 0, 0};
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            const int sx = x + dx < 0 ? 0 : x + dx >= w ? w - 1
                                                        : x + dx;
            const int sy = y + dy < 0 ? 0 : y + dy >= h ? h - 1
                                                        : y + dy;
            const Rgbf &c = p[size_t(sy) * w + sx];
            const double k = dx == 0 && dy == 0 ? 5.0 : 1.0;
            sum = {sum.r + k * c.r, sum.g + k * c.g, sum.b + k * c.b};
        }
    }
    // The weights add up to 5 + 8 = 13, so a flat area keeps its value.
    return {sum.r / 13, sum.g / 13, sum.b / 13};
}

}  // namespace

void apply_tone(Frame &frame, const Tone &tone)
{
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Neutral settings leave the light exactly as it was, without rounding from a trip through
    // sRGB, and keep the ready sRGB values.
    if (tone.neutral() || w <= 0 || h <= 0) return;
    frame.srgb.clear();
    std::vector<Rgbf> p(size_t(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const Light &l = frame.at(frame.left + x, frame.top + y);
            Rgbf c{to_srgb(l.r), to_srgb(l.g), to_srgb(l.b)};
            if (tone.gamma != 1.0) {
                // A gamma of 2 lifts 0.25 to 0.5; black and white stay put.
                const double e = 1.0 / tone.gamma;
                c = {std::pow(c.r, e), std::pow(c.g, e), std::pow(c.b, e)};
            }
            // Moving away from black is plain multiplication, clamped at white.
            p[size_t(y) * w + x] = away(c, {0, 0, 0}, tone.brightness);
        }
    }
    if (tone.contrast != 1.0) {
        double sum = 0;
        for (const Rgbf &c : p) sum += grey_of(c);
        // The size check above keeps this from dividing by zero.
        const double mean = sum / double(p.size());
        for (Rgbf &c : p) c = away(c, {mean, mean, mean}, tone.contrast);
    }
    if (tone.saturation != 1.0) {
        for (Rgbf &c : p) {
            const double g = grey_of(c);
            c = away(c, {g, g, g}, tone.saturation);
        }
    }
    if (tone.sharpness != 1.0) {
        // Smoothing must read unsharpened neighbours; in place, pixels already done would leak
        // into later ones.
        const std::vector<Rgbf> before = p;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                Rgbf &c = p[size_t(y) * w + x];
                c = away(c, smoothed(before, w, h, x, y), tone.sharpness);
            }
        }
    }
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const Rgbf &c = p[size_t(y) * w + x];
            // Each channel was last clamped to 0-1 by away, so to_linear needs no clamp.
            frame.at(frame.left + x, frame.top + y) = {float(to_linear(c.r)), float(to_linear(c.g)),
                                                       float(to_linear(c.b))};
        }
    }
}

}  // namespace epd_convert
