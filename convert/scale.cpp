#include "scale.h"

#include <algorithm>
#include <cmath>

namespace epd_convert {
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

    // Whether each pixel with taps lies inside one source pixel (its one tap weighs 1).
    bool whole() const
    {
        if (taps.size() != size_t(to - from)) return false;
        for (const Tap &t : taps) {
            if (t.weight != 1.0) return false;
        }
        return true;
    }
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

Scaling scaling_for(const epd_image::Rgba &source, int width, int height, bool crop)
{
    const double sw = source.width;
    const double sh = source.height;

    AxisMap mx{width, 0, width, 0.0, 0.0};
    AxisMap my{height, 0, height, 0.0, 0.0};
    if (crop) {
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

// Three channels being summed.
struct Sum {
    double r, g, b;
};

// Each target pixel inside one source pixel (a picture placed, cut or enlarged, not
// reduced): that pixel over white, as the sums below give it (0 + 1 * v is v), without them.
void copy_whole(const epd_image::Rgba &source, const Scaling &scaling, const double *level, Frame &out)
{
    float opaque[256];  // an opaque pixel's channel: the double rounded to float is linear_of
    for (int i = 0; i < 256; i++) opaque[i] = float(level[i]);
    uint8_t srgb[256];  // and its sRGB value back, through the same curve as any other light
    for (int i = 0; i < 256; i++) {
        const Light l{opaque[i], opaque[i], opaque[i]};
        epd_image::Rgb back;
        srgb_rounded(&l, &l + 1, &back);
        srgb[i] = back.r;
    }
    out.srgb.assign(out.light.size(), epd_image::Rgb{255, 255, 255});
    for (int y = scaling.y.from; y < scaling.y.to; y++) {
        const uint8_t *row = source.at(0, scaling.y.first(y)->index);
        Light *o = &out.at(scaling.x.from, y);
        const Tap *tap = scaling.x.first(scaling.x.from);  // one a pixel, in order
        for (int x = scaling.x.from; x < scaling.x.to; x++, o++, tap++) {
            const uint8_t *p = row + size_t(tap->index) * 4;
            epd_image::Rgb &back = out.srgb[size_t(o - out.light.data())];
            if (p[3] == 255) {
                *o = {opaque[p[0]], opaque[p[1]], opaque[p[2]]};
                back = {srgb[p[0]], srgb[p[1]], srgb[p[2]]};
            } else {
                const double a = p[3] / 255.0;
                *o = {float(level[p[0]] * a + (1.0 - a)), float(level[p[1]] * a + (1.0 - a)),
                      float(level[p[2]] * a + (1.0 - a))};
                srgb_rounded(o, o + 1, &back);
            }
        }
    }
}

// Area average of the source over each target pixel of the covered part, transparency
// composited on white, in linear light 0-1, so that averages are averages of light; the
// rest of `out` stays white.
void area_average(const epd_image::Rgba &source, const Scaling &scaling, Frame &out)
{
    if (scaling.x.from == scaling.x.to || scaling.y.from == scaling.y.to) return;
    double level[256];  // a channel's 8-bit value in linear light
    for (int i = 0; i < 256; i++) level[i] = double(linear_of(uint8_t(i)));
    if (scaling.x.whole() && scaling.y.whole()) {
        copy_whole(source, scaling, level, out);
        return;
    }

    // The source columns some target column takes (taps run in source order).
    const uint32_t column_from = scaling.x.taps.front().index;
    const uint32_t column_to = scaling.x.taps.back().index + 1;

    // Across first, one source row at a time; only the rows some target row takes, each
    // kept once, in the order of the rows.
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
        // Each source pixel over white once, however many target pixels take it.
        const uint8_t *p = source.at(column_from, row_from + r);
        for (Sum &v : composited) {
            const double a = p[3] / 255.0;
            v = {level[p[0]] * a + (1.0 - a), level[p[1]] * a + (1.0 - a), level[p[2]] * a + (1.0 - a)};
            p += 4;
        }
        Sum *sums = &across[size_t(slot[r]) * across_width];
        for (int x = x_from; x < x_to; x++, sums++) {
            Sum sum{0, 0, 0};
            const Tap *end = scaling.x.last(x);
            for (const Tap *t = scaling.x.first(x); t != end; t++) {
                const Sum &v = composited[t->index - column_from];
                sum.r += t->weight * v.r;
                sum.g += t->weight * v.g;
                sum.b += t->weight * v.b;
            }
            *sums = sum;
        }
    }

    // Down, each target row the sum of its source rows across.
    struct RowTap {
        const Sum *row;
        double weight;
    };
    std::vector<RowTap> row_taps;
    for (int y = scaling.y.from; y < scaling.y.to; y++) {
        row_taps.clear();
        for (const Tap *t = scaling.y.first(y); t != scaling.y.last(y); t++) {
            row_taps.push_back({&across[size_t(slot[t->index - row_from]) * across_width], t->weight});
        }
        const RowTap *first = row_taps.data(), *end = first + row_taps.size();
        Light *o = &out.at(x_from, y);
        for (size_t i = 0; i < across_width; i++, o++) {
            Sum sum{0, 0, 0};
            for (const RowTap *t = first; t != end; t++) {
                const Sum &v = t->row[i];
                sum.r += t->weight * v.r;
                sum.g += t->weight * v.g;
                sum.b += t->weight * v.b;
            }
            *o = {float(sum.r), float(sum.g), float(sum.b)};
        }
    }
}

}  // namespace

Frame scale_to(const epd_image::Rgba &source, int width, int height, bool crop)
{
    const Scaling scaling = scaling_for(source, width, height, crop);
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.left = scaling.x.from;
    frame.right = scaling.x.to;
    frame.top = scaling.y.from;
    frame.bottom = scaling.y.to;
    frame.light.assign(size_t(width) * height, Light{1.0f, 1.0f, 1.0f});
    area_average(source, scaling, frame);
    return frame;
}

}  // namespace epd_convert
