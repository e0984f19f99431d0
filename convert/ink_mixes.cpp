#include "ink_mixes.h"

#include <cmath>

namespace epd_convert {
namespace {

double linear(double srgb)
{
    const double s = srgb / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double f(double t)
{
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

double distance(const Lab &p, const Lab &q)
{
    const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

constexpr size_t kRemembered = 1u << 12;

Lab lab_of_linear(double lr, double lg, double lb)
{
    // sRGB primaries to XYZ, over the D65 white's X and Z.
    const double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
    const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
    const double z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace

Lab lab_of(double r, double g, double b)
{
    return lab_of_linear(linear(r), linear(g), linear(b));
}

Lab lab_of(const epd_image::Rgb &c)
{
    return lab_of(c.r, c.g, c.b);
}

InkMixes::InkMixes() : keys_(kRemembered, 0), bits_(kRemembered, 0)
{
    const epd_image::Rgb reds[2] = {epd_image::kRedRgb, {255, 0, 0}};
    for (int s = 0; s < 2; s++) {
        Segment &segment = red_white_[s];
        for (int k = 0; k <= 255; k++) {
            const double t = k / 255.0;
            auto towards_white = [&](double v) { return v + (255.0 - v) * t; };
            segment.points.push_back(lab_of(towards_white(reds[s].r), towards_white(reds[s].g), towards_white(reds[s].b)));
            if (k > 0) {
                const double d = distance(segment.points[k - 1], segment.points[k]);
                segment.step = d > segment.step ? d : segment.step;
            }
        }
        segment.step *= 1 + 1e-9;  // room for the distances' own rounding
    }
    double darkest = 100;
    for (const Segment &segment : red_white_) {
        for (const Lab &point : segment.points) darkest = point.l < darkest ? point.l : darkest;
    }
    // Lightness further than kMixDistance below the segments' darkest is beyond reach; its
    // luminance, with room for rounding.
    const double lightness = darkest - kMixDistance;
    const double fy = (lightness + 16) / 116;
    too_dark_ = lightness > 8 ? fy * fy * fy * (1 - 1e-9) : 0;
    for (int v = 0; v < 256; v++) linear_[size_t(v)] = linear(v);
}

bool InkMixes::near(const Segment &segment, const Lab &c, double reach, bool closer)
{
    // Point by point, skipping as many as cannot come within reach: each step along the
    // segment moves at most `step`.
    for (size_t k = 0; k < segment.points.size();) {
        const double d = distance(segment.points[k], c);
        if (closer ? d < reach : d <= reach) return true;
        const double steps = (d - reach) / segment.step;
        k += steps > 1 ? size_t(std::ceil(steps)) : 1;
    }
    return false;
}

uint8_t InkMixes::of(const epd_image::Rgb &c, bool red_matters)
{
    const double lr = linear_[c.r], lg = linear_[c.g], lb = linear_[c.b];
    // A dark colour is no red-white mix; whether it is a grey only matters where it could
    // be red.
    if (!red_matters && 0.2126 * lr + 0.7152 * lg + 0.0722 * lb < too_dark_) return 0;
    const uint32_t key = (1u << 24) | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    const size_t slot = (key * 2654435761u) >> 20 & (kRemembered - 1);
    if (keys_[slot] == key) return bits_[slot];
    const Lab lab = lab_of_linear(lr, lg, lb);
    // The greys' segment is the L axis from 0 to 100.
    const double off = lab.l < 0 ? -lab.l : lab.l > 100 ? lab.l - 100
                                                        : 0;
    const double to_greys = std::sqrt(off * off + lab.a * lab.a + lab.b * lab.b);
    // Nearer the red-white segment than the greys, within reach of it; else near the greys.
    const bool grey_near = to_greys <= kMixDistance;
    auto red_white = [&](const Segment &s) {
        return grey_near ? near(s, lab, to_greys, true) : near(s, lab, kMixDistance, false);
    };
    const uint8_t bits = red_white(red_white_[0]) || red_white(red_white_[1]) ? kRedWhiteMix
                         : grey_near                                          ? kBlackWhiteMix
                                                                              : 0;
    keys_[slot] = key;
    bits_[slot] = bits;
    return bits;
}

bool InkMixes::redder(const epd_image::Rgb &c)
{
    const Lab lab = lab_of(c);
    return distance(lab, lab_of(epd_image::kRedRgb)) < distance(lab, lab_of(epd_image::kWhiteRgb));
}

}  // namespace epd_convert
