/* The walks the shapes are made of, as the points or rows they visit: a line's points, a
 * circle's octant and a disc's rows. The core's painters paint what these visit; a painter
 * with rules of its own for each point (which points it keeps, where their squares land)
 * walks the same shapes through them. Not part of the installed interface. */
#ifndef EPD_PAINT_WALKS_H
#define EPD_PAINT_WALKS_H

#include <stdint.h>
#include <stdlib.h>

namespace epd_paint {

/* The line's points from (x0, y0) to (x1, y1), Bresenham's: draw(x, y) at each one drawn
 * (every third when dotted, from the third), moved(along_x, along_y) after each step. */
template <typename Draw, typename Moved>
inline void walk_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool dotted, Draw draw,
                      Moved moved)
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

/* One octant of the midpoint circle of radius r, step(a, b) at each of its points (offsets
 * from the centre, 0 <= a < b); mirrored into the other seven they make the outline. */
template <typename Step>
inline void walk_octant(uint32_t r, Step step)
{
    int64_t cx = 0, cy = r, err = 1 - (int64_t)r;
    while (cy > cx) {
        step(cx, cy);
        if (err < 0) {
            err += 2 * cx + 3;
        } else {
            err += 2 * (cx - cy) + 5;
            cy--;
        }
        cx++;
    }
}

/* The disc of radius r as rows: row(d, half) for the rows at offsets +d and -d from the
 * centre (one row when d is 0), each from -half to +half. A row may come more than once;
 * the disc turned through a right angle is the same, so rows may be painted as columns. */
template <typename Row>
inline void walk_disc(uint32_t r, Row row)
{
    int64_t cx = 0, cy = r, err = 1 - (int64_t)r;
    while (cy > cx) {
        row(cx, cy);
        if (err < 0) {
            err += 2 * cx + 3;
        } else {
            err += 2 * (cx - cy) + 5;
            row(cy, cx);
            cy--;
        }
        cx++;
    }
    // The rows beyond the last step that its last reach still covers.
    for (int64_t d = cx; cx > 0 && d <= cy; d++) {
        row(d, cx - 1);
    }
}

}  // namespace epd_paint

#endif
