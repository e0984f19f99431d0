#include "ink_mixes.h"

#include <algorithm>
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

// The CIELAB box that holds every colour of a block of the sRGB cube: X, Y and Z grow with
// each channel and f with them, so each of f(X), f(Y), f(Z) is least at the block's darkest
// corner and most at its lightest, and L, a and b lie between what those allow.
struct LabBox {
    double lo[3], hi[3];
};

LabBox lab_box(const Reach &r, const int lo[3], const int hi[3])
{
    const double *lin = r.linear.data();
    const double l0[3] = {lin[lo[0]], lin[lo[1]], lin[lo[2]]}, l1[3] = {lin[hi[0]], lin[hi[1]], lin[hi[2]]};
    constexpr double kRoom = 1e-9;  // for the rounding of the colours' own sums
    const double fx0 = f(x_of(l0[0], l0[1], l0[2])) - kRoom, fx1 = f(x_of(l1[0], l1[1], l1[2])) + kRoom;
    const double fy0 = f(y_of(l0[0], l0[1], l0[2])) - kRoom, fy1 = f(y_of(l1[0], l1[1], l1[2])) + kRoom;
    const double fz0 = f(z_of(l0[0], l0[1], l0[2])) - kRoom, fz1 = f(z_of(l1[0], l1[1], l1[2])) + kRoom;
    return {{116 * fy0 - 16, 500 * (fx0 - fy1), 200 * (fy0 - fz1)},
            {116 * fy1 - 16, 500 * (fx1 - fy0), 200 * (fy1 - fz0)}};
}

// The least and the greatest distance from a colour of the box to p.
void distances(const LabBox &box, const Lab &p, double &least, double &most)
{
    const double at[3] = {p.l, p.a, p.b};
    double l2 = 0, m2 = 0;
    for (int i = 0; i < 3; i++) {
        const double below = box.lo[i] - at[i], above = at[i] - box.hi[i];
        const double out = below > 0 ? below : above > 0 ? above
                                                         : 0;
        const double far = below < 0 ? -below : below;
        const double far2 = above < 0 ? -above : above;
        l2 += out * out;
        m2 += (far > far2 ? far : far2) * (far > far2 ? far : far2);
    }
    least = std::sqrt(l2);
    most = std::sqrt(m2);
}

enum class Cell : uint8_t {
    None,
    All,
    Some
};  // of its colours, red-white mixes

// What a block of the cube holds, by the rule of mixes_of: no red-white mix where every
// colour of it lies beyond reach of the segments or no nearer them than the greys; all
// mixes where every colour lies within reach and nearer them than the greys; else some.
Cell cell_of(const Reach &r, const int lo[3], const int hi[3])
{
    const LabBox box = lab_box(r, lo, hi);
    const double off_lo = box.lo[0] > 100 ? box.lo[0] - 100 : box.hi[0] < 0 ? -box.hi[0]
                                                                            : 0;
    const double off_hi = std::fmax(std::fmax(-box.lo[0], box.hi[0] - 100), 0.0);
    auto nearest_zero = [](double lo, double hi) { return lo > 0 ? lo : hi < 0 ? -hi
                                                                               : 0.0; };
    auto farthest_zero = [](double lo, double hi) { return std::fmax(-lo, hi); };
    const double a_lo = nearest_zero(box.lo[1], box.hi[1]), b_lo = nearest_zero(box.lo[2], box.hi[2]);
    const double a_hi = farthest_zero(box.lo[1], box.hi[1]), b_hi = farthest_zero(box.lo[2], box.hi[2]);
    const double grey_least = std::sqrt(off_lo * off_lo + a_lo * a_lo + b_lo * b_lo);
    const double grey_most = std::sqrt(off_hi * off_hi + a_hi * a_hi + b_hi * b_hi);
    // Some colour may be a mix once a segment point comes nearer the box than `reach`; all
    // are once a point lies nearer all of the box than `all_within` (or as near, `all_at`).
    const bool greys_always_near = grey_most <= kMixDistance;
    const double reach = greys_always_near ? grey_most : kMixDistance;
    const bool all_possible = grey_least > kMixDistance || grey_least > 0;
    const double all_within = grey_least > kMixDistance ? kMixDistance : grey_least;
    const bool all_at = grey_least > kMixDistance;  // within reach counts, not only nearer
    bool some = false, all = !all_possible;
    for (const Segment &segment : r.red_white) {
        // Only points within kMixDistance of the box in lightness can be either; both
        // distances move at most `step` from point to point: skip the points that cannot
        // reach what is still to be found.
        const Window window = lightness_window(segment, box.lo[0] - kMixDistance, box.hi[0] + kMixDistance);
        for (size_t k = window.first; k < window.end && !(some && all);) {
            double least, most;
            distances(box, segment.points[k], least, most);
            some = some || least < reach;
            all = all || (all_at ? most <= all_within : most < all_within);
            const double to_some = some ? 1e30 : least - reach, to_all = all ? 1e30 : most - all_within;
            const double ahead = (to_some < to_all ? to_some : to_all) / segment.step;
            k += ahead > 1 ? size_t(ahead) : 1;
        }
    }
    return !some ? Cell::None : all && all_possible ? Cell::All
                                                    : Cell::Some;
}

// Whether each cell of 4 x 4 x 4 colours of the cube is a red-white mix, by the colour at its
// middle, one bit a cell. Blocks are halved from 32 colours a side only where some of their
// colours may be mixes and some not, so that only the cells near the edge of the segments'
// reach are worked out one by one, not the whole cube.
class MixCells {
public:
    MixCells() : bits_(size_t(kCells) * kCells * kCells / 8, 0)
    {
        const Reach &r = reach();
        for (int r0 = 0; r0 < 256; r0 += 32) {
            for (int g0 = 0; g0 < 256; g0 += 32) {
                for (int b0 = 0; b0 < 256; b0 += 32) fill(r, r0, g0, b0, 32);
            }
        }
    }

    bool red_white(const epd_image::Rgb &c) const { return bits_[index(c.r, c.g, c.b) >> 3] >> (index(c.r, c.g, c.b) & 7) & 1; }

private:
    static constexpr int kCells = 256 / kMixCell;

    static size_t index(int r, int g, int b)
    {
        return size_t(r / kMixCell) << 12 | size_t(g / kMixCell) << 6 | size_t(b / kMixCell);
    }

    void fill(const Reach &r, int r0, int g0, int b0, int size)
    {
        bool mix;
        if (size == kMixCell) {
            constexpr int kMiddle = kMixCell / 2;
            mix = mixes_of(r, r.linear[size_t(r0 + kMiddle)], r.linear[size_t(g0 + kMiddle)],
                           r.linear[size_t(b0 + kMiddle)]) &
                  kRedWhiteMix;
        } else {
            const int lo[3] = {r0, g0, b0}, hi[3] = {r0 + size - 1, g0 + size - 1, b0 + size - 1};
            const Cell cell = cell_of(r, lo, hi);
            if (cell == Cell::Some) {
                const int half = size / 2;
                for (int i = 0; i < 8; i++) {
                    fill(r, r0 + (i & 1) * half, g0 + (i >> 1 & 1) * half, b0 + (i >> 2) * half, half);
                }
                return;
            }
            mix = cell == Cell::All;
        }
        if (!mix) return;
        for (int x = r0; x < r0 + size; x += kMixCell) {
            for (int y = g0; y < g0 + size; y += kMixCell) {
                for (int z = b0; z < b0 + size; z += kMixCell) {
                    const size_t i = index(x, y, z);
                    bits_[i >> 3] = uint8_t(bits_[i >> 3] | 1u << (i & 7));
                }
            }
        }
    }

    std::vector<uint8_t> bits_;
};

const MixCells &mix_cells()
{
    static const MixCells cells;
    return cells;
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
    return mix_cells().red_white(c);
}

void InkMixes::red_white_cells(const epd_image::Rgb *from, const epd_image::Rgb *to, uint8_t *out)
{
    const MixCells &cells = mix_cells();
    for (; from != to; from++, out++) *out = cells.red_white(*from);
}

bool InkMixes::redder(const epd_image::Rgb &c)
{
    const Lab lab = lab_of(c);
    return distance(lab, lab_of(epd_image::kRedRgb)) < distance(lab, lab_of(epd_image::kWhiteRgb));
}

}  // namespace epd_convert
