/*
 * Paints pictures by asking a shape about each pixel. The shape functions only build a closure
 * over their arguments; nothing is drawn until fill runs that closure over the whole picture, so a
 * later fill covers an earlier one. Shapes hold copies of their parameters and can outlive the
 * call that made them.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>

namespace epd_imagegen {

Picture blank(int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * height, Colour::White);
    return p;
}

void set(Picture &p, int x, int y, Colour c)
{
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) {
        p.pixels[size_t(y) * p.width + x] = c;
    }
}

Colour get(const Picture &p, int x, int y)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
        return Colour::White;
    }
    return p.at(x, y);
}

void fill(Picture &p, const Shape &inside, Colour c)
{
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            if (inside(x + 0.5, y + 0.5)) {
                set(p, x, y, c);
            }
        }
    }
}

Shape ellipse(double cx, double cy, double rx, double ry)
{
    return [=](double x, double y) {
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

Shape circle(double cx, double cy, double r) { return ellipse(cx, cy, r, r); }

// A stroke of width w between two points, with round ends.
Shape segment(double x0, double y0, double x1, double y1, double w)
{
    return [=](double x, double y) {
        const double vx = x1 - x0;
        const double vy = y1 - y0;
        const double len2 = vx * vx + vy * vy;
        // The nearest point of the stroke's axis is at t, clamped to its two ends, which is what
        // rounds them. Equal end points give t = 0, and the stroke becomes a dot of diameter w.
        double t = len2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = x - (x0 + t * vx);
        const double dy = y - (y0 + t * vy);
        return dx * dx + dy * dy <= w * w / 4.0;
    };
}

Shape polygon(std::vector<std::pair<double, double>> pts)
{
    return [pts](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            // Counts the edges to the right of the point; an odd number means inside. The first
            // test passes over horizontal edges, so yj - yi is not zero in the division.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                in = !in;
            }
        }
        return in;
    };
}

// Pixels [left, right) x [top, bottom), corners rounded with radius r.
Shape rounded_rect(double left, double top, double right, double bottom, double r)
{
    return [=](double x, double y) {
        if (x < left || x >= right || y < top || y >= bottom) {
            return false;
        }
        // Distance is taken to the rectangle shrunk by r, so only corners are cut. With left 88,
        // top 58 and r 12, point (90, 60) is measured from (100, 70): 200 > 144, outside. Both
        // sides must be at least 2r long, as clamp needs its bounds in order.
        const double cx = std::clamp(x, left + r, right - r);
        const double cy = std::clamp(y, top + r, bottom - r);
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy <= r * r;
    };
}

Shape grown(const Shape &s, double by)
{
    // Sampled on a small ring: enough for the halos that keep touching shapes apart.
    return [s, by](double x, double y) {
        if (s(x, y)) {
            return true;
        }
        // Each miss costs 16 more calls of s, all at distance `by` and 22.5 degrees apart.
        for (int k = 0; k < 16; k++) {
            const double a = k * M_PI / 8.0;
            if (s(x + by * std::cos(a), y + by * std::sin(a))) {
                return true;
            }
        }
        return false;
    };
}

}  // namespace epd_imagegen
