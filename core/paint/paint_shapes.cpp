// Lines, rectangles and circles as the points they are made of, each point a square of
// its thickness; runs of points that make a box are painted as that box.
#include <stdlib.h>

#include "paint_target.h"
#include "paint_walks.h"

namespace epd_paint {

namespace {

// The point (x, y) in a thickness that grows it by `grow` on every side.
void point(const Target &t, int64_t x, int64_t y, Ink ink, int64_t grow)
{
    if (grow == 0) {
        plot(t, x, y, ink);
    } else {
        fill_box(t, x - grow, y - grow, x + grow, y + grow, ink);
    }
}

bool inside(const Target &t, int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < t.width && y < t.height;
}

}  // namespace

void line(const Target &t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Ink ink,
          uint32_t thickness, bool dotted)
{
    if (thickness == 0) {
        return;
    }
    const int64_t grow = (int64_t)thickness - 1;
    if (!dotted && (x0 == x1 || y0 == y1)) {
        // A straight solid line's squares make one box.
        const int64_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
        const int64_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
        fill_box(t, left - grow, top - grow, right + grow, bottom + grow, ink);
        return;
    }
    if (grow == 0 && inside(t, x0, y0) && inside(t, x1, y1)) {
        // A thin line on the canvas: its plane position stepped along with it, in copies of
        // its own that no plane byte written can alias.
        const Target planes = t;
        const int64_t pitch = t.pitch, sx = x0 > x1 ? -1 : 1, sy = y0 > y1 ? -1 : 1;
        const int64_t column_x = t.column_x * sx, row_x = t.row_x * sx * pitch;
        const int64_t column_y = t.column_y * sy, row_y = t.row_y * sy * pitch;
        with_ink(ink, [&](auto k) {
            int64_t column = t.column + t.column_x * x0 + t.column_y * y0;
            int64_t row_byte = (t.row + t.row_x * x0 + t.row_y * y0) * pitch;
            const auto paint = [&](int64_t, int64_t) {
                paint_byte(planes, (uint32_t)(row_byte + column / 8), (uint8_t)(0x80 >> (column % 8)), k.value);
            };
            const auto step = [&](bool along_x, bool along_y) {
                column += (along_x ? column_x : 0) + (along_y ? column_y : 0);
                row_byte += (along_x ? row_x : 0) + (along_y ? row_y : 0);
            };
            walk_line(x0, y0, x1, y1, dotted, paint, step);
        });
        return;
    }
    const auto paint = [&](int64_t x, int64_t y) { point(t, x, y, ink, grow); };
    walk_line(x0, y0, x1, y1, dotted, paint, [](bool, bool) {});
}

void rectangle(const Target &t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Ink ink,
               bool filled, uint32_t thickness)
{
    if (filled) {
        fill_box(t, x0, y0, x1, y1, ink);
        return;
    }
    line(t, x0, y0, x1, y0, ink, thickness, false);
    line(t, x0, y0, x0, y1, ink, thickness, false);
    line(t, x1, y0, x1, y1, ink, thickness, false);
    line(t, x0, y1, x1, y1, ink, thickness, false);
}

void circle(const Target &t, int32_t xc, int32_t yc, uint32_t r, Ink ink, bool filled,
            uint32_t thickness)
{
    if (thickness == 0) {
        return;
    }
    const int64_t g = (int64_t)thickness - 1, x = xc, y = yc;
    if (filled) {
        // Rows or columns, whichever runs along the planes' rows.
        const bool across = t.column_y != 0;
        walk_disc(r, [&](int64_t d, int64_t half) {
            for (int64_t at = d;; at = -d) {
                if (across) {
                    fill_box(t, x + at - g, y - half - g, x + at + g, y + half + g, ink);
                } else {
                    fill_box(t, x - half - g, y + at - g, x + half + g, y + at + g, ink);
                }
                if (at <= 0) {
                    break;
                }
            }
        });
        return;
    }
    if (g == 0 && inside(t, x - r, y - r) && inside(t, x + r, y + r)) {
        // A thin outline wholly on the canvas: its points painted without a check each.
        const Target planes = t;
        with_ink(ink, [&](auto k) {
            auto dot = [&](int64_t px, int64_t py) {
                const uint32_t column = (uint32_t)(planes.column + planes.column_x * px + planes.column_y * py);
                const uint32_t row = (uint32_t)(planes.row + planes.row_x * px + planes.row_y * py);
                paint_byte(planes, row * planes.pitch + column / 8, (uint8_t)(0x80 >> (column % 8)), k.value);
            };
            walk_octant(r, [&](int64_t a, int64_t b) {
                dot(x + a, y + b), dot(x + b, y + a), dot(x - a, y + b), dot(x - b, y + a);
                dot(x - a, y - b), dot(x - b, y - a), dot(x + a, y - b), dot(x + b, y - a);
            });
        });
        return;
    }
    walk_octant(r, [&](int64_t a, int64_t b) {
        point(t, x + a, y + b, ink, g), point(t, x + b, y + a, ink, g);
        point(t, x - a, y + b, ink, g), point(t, x - b, y + a, ink, g);
        point(t, x - a, y - b, ink, g), point(t, x - b, y - a, ink, g);
        point(t, x + a, y - b, ink, g), point(t, x + b, y - a, ink, g);
    });
}

}  // namespace epd_paint
