#include "ink_mixes.h"

#include <algorithm>
#include <cmath>

#include "red_white_cells.h"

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

// sRGB primaries to XYZ, over the D65 white's X and Z: each grows with every channel.
double x_of(double lr, double lg, double lb)
{
    return (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
}

double y_of(double lr, double lg, double lb)
{
    return 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
}

double z_of(double lr, double lg, double lb)
{
    return (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
}

Lab lab_of_linear(double lr, double lg, double lb)
{
    const double fx = f(x_of(lr, lg, lb)), fy = f(y_of(lr, lg, lb)), fz = f(z_of(lr, lg, lb));
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

struct Segment {
    std::vector<Lab> points;  // the segment's Lab at 256 even steps of its sRGB values
    double step = 0;          // the largest distance between neighbouring points
};

// What every classification reads: the two red-white segments, the 8-bit values in linear
// light, and the luminance below which no red-white mix lies. Worked out once.
struct Reach {
    std::array<Segment, 2> red_white;
    std::array<double, 256> linear{};
    double too_dark = 0;
};

const Reach &reach()
{
    static const Reach r = [] {
        Reach out;
        const epd_image::Rgb reds[2] = {epd_image::kRedRgb, {255, 0, 0}};
        for (int s = 0; s < 2; s++) {
            Segment &segment = out.red_white[s];
            for (int k = 0; k <= 255; k++) {
                const double t = k / 255.0;
                auto towards_white = [&](double v) { return v + (255.0 - v) * t; };
                segment.points.push_back(
                    lab_of(towards_white(reds[s].r), towards_white(reds[s].g), towards_white(reds[s].b)));
                if (k > 0) {
                    const double d = distance(segment.points[k - 1], segment.points[k]);
                    segment.step = d > segment.step ? d : segment.step;
                }
            }
            segment.step *= 1 + 1e-9;  // room for the distances' own rounding
        }
        double darkest = 100;
        for (const Segment &segment : out.red_white) {
            for (const Lab &point : segment.points) darkest = point.l < darkest ? point.l : darkest;
        }
        // Lightness further than kMixDistance below the segments' darkest is beyond reach; its
        // luminance, with room for rounding.
        const double lightness = darkest - kMixDistance;
        const double fy = (lightness + 16) / 116;
        out.too_dark = lightness > 8 ? fy * fy * fy * (1 - 1e-9) : 0;
        for (int v = 0; v < 256; v++) out.linear[size_t(v)] = linear(v);
        return out;
    }();
    return r;
}

// The points of the segment whose lightness lies within [from, to]: along the segment every
// channel grows, and lightness with them, so the points are in order of it.
struct Window {
    size_t first, end;
};

Window lightness_window(const Segment &segment, double from, double to)
{
    const std::vector<Lab> &p = segment.points;
    auto lighter = [](const Lab &point, double l) { return point.l < l; };
    const auto first = std::lower_bound(p.begin(), p.end(), from, lighter);
    const auto end = std::lower_bound(first, p.end(), std::nextafter(to, 1e300), lighter);
    return {size_t(first - p.begin()), size_t(end - p.begin())};
}

// Whether a point of the segment lies within `reach` of c (or closer than it, `closer`).
bool near(const Segment &segment, const Lab &c, double reach, bool closer)
{
    // Point by point, among those near enough in lightness alone, skipping as many as cannot
    // come within reach: each step along the segment moves at most `step`.
    const Window window = lightness_window(segment, c.l - reach, c.l + reach);
    for (size_t k = window.first; k < window.end;) {
        const double d = distance(segment.points[k], c);
        if (closer ? d < reach : d <= reach) return true;
        const double steps = (d - reach) / segment.step;
        k += steps > 1 ? size_t(std::ceil(steps)) : 1;
    }
    return false;
}

// The mixes of one colour, worked out in full.
uint8_t mixes_of(const Reach &r, double lr, double lg, double lb)
{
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
    return red_white(r.red_white[0]) || red_white(r.red_white[1]) ? kRedWhiteMix
           : grey_near                                            ? kBlackWhiteMix
                                                                  : 0;
}

// Whether c's cell is one of the committed red-white cells: its blue cell within the run of
// its red and green cell (as unsigned, below `first` wraps past any run).
inline bool in_red_white_cell(const epd_image::Rgb &c)
{
    const BlueRun &run = kRedWhiteCells[c.r / kMixCell * kCellsASide + c.g / kMixCell];
    return unsigned(c.b / kMixCell - run.first) < unsigned(run.end - run.first);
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

InkMixes::InkMixes() : keys_(kRemembered, 0), bits_(kRemembered, 0) {}

uint8_t InkMixes::of(const epd_image::Rgb &c, bool red_matters)
{
    const Reach &r = reach();
    const double lr = r.linear[c.r], lg = r.linear[c.g], lb = r.linear[c.b];
    // A dark colour is no red-white mix; whether it is a grey only matters where it could
    // be red.
    if (!red_matters && 0.2126 * lr + 0.7152 * lg + 0.0722 * lb < r.too_dark) return 0;
    const uint32_t key = (1u << 24) | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    const size_t slot = (key * 2654435761u) >> 20 & (kRemembered - 1);
    if (keys_[slot] == key) return bits_[slot];
    const uint8_t bits = mixes_of(r, lr, lg, lb);
    keys_[slot] = key;
    bits_[slot] = bits;
    return bits;
}

bool InkMixes::red_white_cell(const epd_image::Rgb &c)
{
    return in_red_white_cell(c);
}

void InkMixes::red_white_cells(const epd_image::Rgb *from, const epd_image::Rgb *to, uint8_t *out)
{
    for (; from != to; from++, out++) *out = in_red_white_cell(*from);
}

bool InkMixes::redder(const epd_image::Rgb &c)
{
    const Lab lab = lab_of(c);
    return distance(lab, lab_of(epd_image::kRedRgb)) < distance(lab, lab_of(epd_image::kWhiteRgb));
}

}  // namespace epd_convert
