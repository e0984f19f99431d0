// Lines, rectangles and circles as the points they are made of, each point a square of
// its thickness; runs of points that make a box are painted as that box.
#include <stdlib.h>

#include "paint_target.h"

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

// The line's points from (x0, y0) to (x1, y1), Bresenham's: draw(x, y) at each one drawn
// (every third when dotted), moved(along_x, along_y) after each step.
template <typename Draw, typename Moved>
void walk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool dotted, Draw draw, Moved moved)
{
    const int64_t dx = llabs(x1 - x0), dy = llabs(y1 - y0);
    const int64_t sx = x0 > x1 ? -1 : 1, sy = y0 > y1 ? -1 : 1;
    int64_t err = dx - dy, x = x0, y = y0;
    for (uint64_t count = 1;; count++) {
        if (!dotted || count % 3 == 0) {
            draw(x, y);
        }
        if (x == x1 && y == y1) {
            return;
        }
        const int64_t e2 = 2 * err;
        const bool along_x = e2 >= -dy, along_y = e2 <= dx;
        if (along_x) {
            err -= dy;
            x += sx;
        }
        if (along_y) {
            err += dx;
            y += sy;
        }
        moved(along_x, along_y);
    }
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
        // A thin line on the canvas: its plane position stepped along with it.
        int64_t column = t.column + t.column_x * x0 + t.column_y * y0;
        int64_t row = t.row + t.row_x * x0 + t.row_y * y0;
        const int32_t column_x = t.column_x * (x0 > x1 ? -1 : 1), row_x = t.row_x * (x0 > x1 ? -1 : 1);
        const int32_t column_y = t.column_y * (y0 > y1 ? -1 : 1), row_y = t.row_y * (y0 > y1 ? -1 : 1);
        walk(x0, y0, x1, y1, dotted, [&](int64_t, int64_t) {
            paint_byte(t, (uint32_t)(row * t.pitch + column / 8), (uint8_t)(0x80 >> (column % 8)), ink);
        }, [&](bool along_x, bool along_y) {
            column += (along_x ? column_x : 0) + (along_y ? column_y : 0);
            row += (along_x ? row_x : 0) + (along_y ? row_y : 0);
        });
        return;
    }
    walk(x0, y0, x1, y1, dotted, [&](int64_t x, int64_t y) { point(t, x, y, ink, grow); },
         [](bool, bool) {});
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
    // The disc is the same turned about its diagonal, so its rows may be painted as columns:
    // whichever runs along the planes' rows.
    const bool across = t.column_y != 0;
    auto box = [&](int64_t a0, int64_t b0, int64_t a1, int64_t b1) {  // offsets from the centre
        if (across) {
            fill_box(t, x + b0 - g, y + a0 - g, x + b1 + g, y + a1 + g, ink);
        } else {
            fill_box(t, x + a0 - g, y + b0 - g, x + a1 + g, y + b1 + g, ink);
        }
    };
    // A thin outline wholly on the canvas: its points painted without a check each.
    const bool thin_inside = g == 0 && inside(t, x - r, y - r) && inside(t, x + r, y + r);
    auto dot = [&](int64_t px, int64_t py) {
        const uint32_t column = (uint32_t)(t.column + t.column_x * px + t.column_y * py);
        const uint32_t row = (uint32_t)(t.row + t.row_x * px + t.row_y * py);
        paint_byte(t, row * t.pitch + column / 8, (uint8_t)(0x80 >> (column % 8)), ink);
    };
    int64_t cx = 0, cy = r, err = 1 - (int64_t)r;
    while (cy > cx) {
        const int64_t was = cy;
        if (!filled && thin_inside) {
            dot(x + cx, y + cy), dot(x + cy, y + cx), dot(x - cx, y + cy), dot(x - cy, y + cx);
            dot(x - cx, y - cy), dot(x - cy, y - cx), dot(x + cx, y - cy), dot(x + cy, y - cx);
        } else if (!filled) {
            point(t, x + cx, y + cy, ink, g), point(t, x + cy, y + cx, ink, g);
            point(t, x - cx, y + cy, ink, g), point(t, x - cy, y + cx, ink, g);
            point(t, x - cx, y - cy, ink, g), point(t, x - cy, y - cx, ink, g);
            point(t, x + cx, y - cy, ink, g), point(t, x + cy, y - cx, ink, g);
        }
        if (err < 0) {
            err += 2 * cx + 3;
        } else {
            err += 2 * (cx - cy) + 5;
            cy--;
        }
        cx++;
        if (filled) {
            // The octants' runs at this step as rows: the rows cx - 1 from the centre reach
            // out to `was`, and the rows this step is the last to reach (beyond where the
            // next one reaches) reach out to cx - 1.
            const int64_t c = cx - 1, from = cy > cx ? cy + 1 : c + 1;
            box(-was, c, was, c);
            if (c > 0) box(-was, -c, was, -c);
            if (from <= was) {
                box(-c, from, c, was);
                box(-c, -was, c, -from);
            }
        }
    }
}

}  // namespace epd_paint
