// Primitives on a surface: points, lines, rectangles and circles, each painting exactly the
// pixels of its points, and a point those of its Gui_SetPixel calls. Points next to each
// other along an axis are painted together as one band.
#include "epd_gui_internal.h"

#include <stdlib.h>

namespace {

// The side of a point's square and how far its first pixel lies before the given
// coordinate, for a size of at least 1.
struct Square {
    uint64_t side;
    uint32_t offset;
};

Square point_square(uint32_t size, uint32_t style)
{
    if (style == POINT_STYLE_CENTRED) {
        return {2 * (uint64_t)size - 1, size};
    }
    return {size, 1};
}

// Centred points of width w (at least 1) at (x + i, y) for i < count, or at (x, y + i) when
// `down`, sums modulo 65536: the squares of neighbouring centres overlap into one band,
// painted as one wrapped rectangle per run of centres on the canvas.
void centred_points_run(const GuiMap *m, uint16_t x, uint16_t y, uint32_t count, bool down,
                        uint16_t color, uint32_t w)
{
    const uint16_t fixed = down ? x : y;
    const uint16_t start = down ? y : x;
    if (count == 0 || fixed > (down ? m->max_x : m->max_y)) {
        return;
    }
    const uint64_t side = 2 * (uint64_t)w - 1;
    const uint16_t across = (uint16_t)(fixed - w);
    const uint32_t max_along = down ? m->max_y : m->max_x;
    // The centres that pass the point's own test: all of them as a rule, else up to two
    // runs split by the wrap.
    GuiRun runs[2];
    int n = 1;
    if ((uint32_t)start + count - 1 <= max_along) {
        runs[0].first = start;
        runs[0].last = (uint32_t)start + count - 1;
    } else {
        n = gui_span_runs(start, count, max_along, runs);
    }
    for (int i = 0; i < n; i++) {
        const uint16_t band = (uint16_t)(runs[i].first - w);
        const uint64_t band_count = (uint64_t)(runs[i].last - runs[i].first) + side;
        if (down) {
            gui_fill_span(m, across, side, band, band_count, color);
        } else {
            gui_fill_span(m, band, band_count, across, side, color);
        }
    }
}

// Gui_Draw_Point in the centred style, with the single pixel of width 1 painted directly.
__attribute__((always_inline)) inline void centred_point(const GuiMap *m, uint16_t x, uint16_t y,
                                                         uint16_t color, uint32_t w)
{
    if (x > m->max_x || y > m->max_y) {
        return;
    }
    if (w == 1) {
        gui_plot(m, (uint16_t)(x - 1), (uint16_t)(y - 1), color);
    } else {
        gui_fill_span(m, (uint16_t)(x - w), 2 * (uint64_t)w - 1, (uint16_t)(y - w),
                      2 * (uint64_t)w - 1, color);
    }
}

// The Bresenham walk from (x, y) over dx, dy in steps sx, sy, every pixel inside the canvas
// and the planes: walked in plane coordinates, a column and a row's first byte that each
// step moves by a constant. Every point painted, or every third when dotted.
template <typename Ink>
void thin_line_walk(const Ink ink, const GuiPen &pen, int32_t x, int32_t y, int32_t dx,
                    int32_t dy, int sx, int sy, bool dotted)
{
    const int32_t column_step_x = pen.column_x * sx;
    const int32_t column_step_y = pen.column_y * sy;
    const int32_t row_step_x = pen.row_byte_x * sx;
    const int32_t row_step_y = pen.row_byte_y * sy;
    int32_t column = pen.column + pen.column_x * x + pen.column_y * y;
    int32_t row_byte = pen.row_byte + pen.row_byte_x * x + pen.row_byte_y * y;
    uint32_t phase = 0;
    int32_t err = dx - dy;
    for (int32_t left = dx > dy ? dx : dy;; left--) {
        if (!dotted || ++phase == 3) {
            phase = 0;
            ink.byte((uint32_t)row_byte + (uint32_t)column / 8,
                     (uint8_t)(0x80 >> ((uint32_t)column % 8)));
        }
        if (left == 0) {
            return;
        }
        const int32_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            column += column_step_x;
            row_byte += row_step_x;
        }
        if (e2 <= dx) {
            err += dx;
            column += column_step_y;
            row_byte += row_step_y;
        }
    }
}

// thin_line_walk in the colour given. Solid paints every point, dotted every third, any
// other style none.
void thin_line_inside(const GuiMap *m, int32_t x, int32_t y, int32_t dx, int32_t dy, int sx,
                      int sy, uint16_t color, uint32_t line_style)
{
    if (line_style != LINE_SOLID && line_style != LINE_DOTTED) {
        return;
    }
    const GuiPen pen = gui_pen(m);
    const bool dotted = line_style == LINE_DOTTED;
    gui_with_ink(pen.planes, color, [&](auto ink) {
        thin_line_walk(ink, pen, x, y, dx, dy, sx, sy, dotted);
    });
}

}  // namespace

void gui_surface_point(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color,
                       uint32_t size, uint32_t style)
{
    const GuiImage *im = surface->image;
    if (x > im->width || y > im->height) {
        return;
    }
    if (size == 0) {
        return;
    }
    // The square runs over (x + i - offset) for i below the side, every sum modulo 65536.
    const Square sq = point_square(size, style);
    const uint16_t left = (uint16_t)((uint32_t)x - sq.offset);
    const uint16_t top = (uint16_t)((uint32_t)y - sq.offset);
    gui_fill_span(gui_surface_map(surface), left, sq.side, top, sq.side, color);
}

void gui_surface_line(GuiSurface *surface, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                      uint16_t color, uint32_t line_width, uint32_t line_style)
{
    if (line_width == 0) {
        return;
    }
    const GuiMap *surface_map = gui_surface_map(surface);
    // A solid line along an axis visits every centre between its ends once: one band.
    if (line_style == LINE_SOLID && (y0 == y1 || x0 == x1)) {
        const bool down = y0 != y1;
        const uint16_t from = down ? (y0 < y1 ? y0 : y1) : (x0 < x1 ? x0 : x1);
        const uint16_t to = down ? (y0 < y1 ? y1 : y0) : (x0 < x1 ? x1 : x0);
        const uint32_t count = (uint32_t)(to - from) + 1;
        centred_points_run(surface_map, down ? x0 : from, down ? from : y0, count, down, color,
                           line_width);
        return;
    }

    // A copy the compiler can keep in registers: every plane byte written could alias it.
    const GuiMap map = *surface_map;
    const GuiMap *m = &map;
    uint16_t x = x0;
    uint16_t y = y0;
    int32_t dx = abs((int32_t)x1 - (int32_t)x0);
    int32_t dy = abs((int32_t)y1 - (int32_t)y0);
    int32_t err = dx - dy;
    int sx = x0 > x1 ? -1 : 1;
    int sy = y0 > y1 ? -1 : 1;
    uint32_t count = 0;

    // A thin line whose every point passes the point's test and whose every pixel lands on
    // the canvas and the plane needs no check per pixel. Its pixels lie one up and left of
    // the points walked.
    const uint16_t x_min = x0 < x1 ? x0 : x1;
    const uint16_t y_min = y0 < y1 ? y0 : y1;
    const uint16_t x_max = x0 < x1 ? x1 : x0;
    const uint16_t y_max = y0 < y1 ? y1 : y0;
    if (line_width == 1 && x_min >= 1 && y_min >= 1 && x_max <= m->max_x && y_max <= m->max_y &&
        gui_box_inside(m, x_min - 1u, x_max - 1u, y_min - 1u, y_max - 1u)) {
        thin_line_inside(m, x0 - 1, y0 - 1, dx, dy, sx, sy, color, line_style);
        return;
    }

    for (;;) {
        count++;
        if (line_style == LINE_SOLID || (line_style == LINE_DOTTED && count % 3 == 0)) {
            centred_point(m, x, y, color, line_width);
        }
        if (x == x1 && y == y1) {
            break;
        }
        int32_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x = (uint16_t)(x + sx);
        }
        if (e2 <= dx) {
            err += dx;
            y = (uint16_t)(y + sy);
        }
    }
}

void gui_surface_rectangle(GuiSurface *surface, uint16_t x0, uint16_t y0, uint16_t x1,
                           uint16_t y1, uint16_t color, uint32_t fill, uint32_t line_width)
{
    const GuiImage *im = surface->image;
    if (x0 > im->width || y0 > im->height || x1 > im->width || y1 > im->height) {
        return;
    }
    if (fill == FILL_SOLID) {
        // One solid line per row from y0 up to y1 (not included), all the same band across:
        // together one wrapped rectangle.
        if (y0 < y1 && line_width != 0) {
            const uint16_t left = x0 < x1 ? x0 : x1;
            const uint16_t right = x0 < x1 ? x1 : x0;
            const uint64_t side = 2 * (uint64_t)line_width - 1;
            gui_fill_span(gui_surface_map(surface), (uint16_t)(left - line_width),
                          (uint64_t)(right - left) + side, (uint16_t)(y0 - line_width),
                          (uint64_t)(y1 - 1 - y0) + side, color);
        }
    } else {
        gui_surface_line(surface, x0, y0, x1, y0, color, line_width, LINE_SOLID);
        gui_surface_line(surface, x0, y0, x0, y1, color, line_width, LINE_SOLID);
        gui_surface_line(surface, x1, y0, x1, y1, color, line_width, LINE_SOLID);
        gui_surface_line(surface, x0, y1, x1, y1, color, line_width, LINE_SOLID);
    }
}

namespace {

/* The eight points of a circle's octants for one step (a, b) of the walk. */
void draw_mirrored(const GuiMap *m, uint16_t xc, uint16_t yc, uint16_t a, uint16_t b,
                   uint16_t color, uint32_t w)
{
    centred_point(m, (uint16_t)(xc + a), (uint16_t)(yc + b), color, w);
    centred_point(m, (uint16_t)(xc + b), (uint16_t)(yc + a), color, w);
    centred_point(m, (uint16_t)(xc - a), (uint16_t)(yc + b), color, w);
    centred_point(m, (uint16_t)(xc - b), (uint16_t)(yc + a), color, w);
    centred_point(m, (uint16_t)(xc - a), (uint16_t)(yc - b), color, w);
    centred_point(m, (uint16_t)(xc - b), (uint16_t)(yc - a), color, w);
    centred_point(m, (uint16_t)(xc + a), (uint16_t)(yc - b), color, w);
    centred_point(m, (uint16_t)(xc + b), (uint16_t)(yc - a), color, w);
}

/* Whether a circle of width 1 has every point within r of its centre pass the point's
 * test and every pixel, one up and left of a point, land on the canvas and the plane. */
bool circle_inside(const GuiMap *m, uint16_t xc, uint16_t yc, uint16_t r, uint32_t w)
{
    return w == 1 && xc >= r + 1u && yc >= r + 1u && xc + (uint32_t)r <= m->max_x &&
           yc + (uint32_t)r <= m->max_y &&
           gui_box_inside(m, xc - r - 1u, xc + r - 1u, yc - r - 1u, yc + r - 1u);
}

/* draw_mirrored for width 1 when the circle's every pixel lands on the canvas and the
 * plane: each point's single pixel, one up and left of it, without a check. */
template <typename Ink>
__attribute__((always_inline)) inline void draw_mirrored_inside(const Ink &ink, const GuiPen *pen,
                                                                int32_t xc, int32_t yc, int32_t a,
                                                                int32_t b)
{
    const int32_t left = xc - 1;
    const int32_t top = yc - 1;
    gui_pen_plot(ink, pen, left + a, top + b);
    gui_pen_plot(ink, pen, left + b, top + a);
    gui_pen_plot(ink, pen, left - a, top + b);
    gui_pen_plot(ink, pen, left - b, top + a);
    gui_pen_plot(ink, pen, left - a, top - b);
    gui_pen_plot(ink, pen, left - b, top - a);
    gui_pen_plot(ink, pen, left + a, top - b);
    gui_pen_plot(ink, pen, left + b, top - a);
}

/* The outline of width 1 when its every pixel lands on the canvas and the plane. The ink
 * and the pen are copies of this call's own, which no plane byte written can alias. */
template <typename Ink>
void outline_inside(const Ink ink, const GuiPen pen, int32_t xc, int32_t yc, uint16_t r)
{
    octant_walk(r, [&](int32_t a, int32_t b) __attribute__((always_inline)) {
        draw_mirrored_inside(ink, &pen, xc, yc, a, b);
    });
}

/* A filled circle's centres, offset d from the centre on either side across, from
 * -half to +half along: lines across the canvas, or down it when `down`. */
void filled_lines(const GuiMap *m, uint16_t xc, uint16_t yc, uint16_t d, uint16_t half, bool down,
                  uint16_t color, uint32_t w)
{
    const uint32_t count = 2 * (uint32_t)half + 1;
    for (int side = 0; side < (d == 0 ? 1 : 2); side++) {
        const uint16_t offset = side == 0 ? d : (uint16_t)(0 - d);
        if (down) {
            centred_points_run(m, (uint16_t)(xc + offset), (uint16_t)(yc - half), count, true,
                               color, w);
        } else {
            centred_points_run(m, (uint16_t)(xc - half), (uint16_t)(yc + offset), count, false,
                               color, w);
        }
    }
}

/* filled_lines for width 1 when the circle's every pixel lands on the canvas and the
 * plane: each line's pixels, one up and left of its centres, lie along one plane row. */
template <typename Ink>
__attribute__((always_inline)) inline void filled_lines_inside(const Ink &ink, const GuiMap &m,
                                                               uint16_t xc, uint16_t yc,
                                                               uint16_t d, uint16_t half)
{
    // The line's fixed coordinate maps to the plane row, the run along it to plane columns.
    const uint32_t fixed = m.swap ? xc - 1u : yc - 1u;
    const uint32_t along = m.swap ? yc - 1u : xc - 1u;
    const uint32_t a = gui_column_inside(&m, along - half);
    const uint32_t b = gui_column_inside(&m, along + half);
    const uint32_t first = a < b ? a : b;
    const uint32_t last = a < b ? b : a;
    gui_ink_row(ink, m.planes.bytes, gui_row_inside(&m, fixed + d) * m.pitch, first, last);
    if (d != 0) {
        gui_ink_row(ink, m.planes.bytes, gui_row_inside(&m, fixed - d) * m.pitch, first, last);
    }
}

/* The lines the filled walk of radius r draws, lines(d, half) for each. A step (a, b) draws
 * the centres a..b from the centre down the four lines at offsets +-a and across the four
 * at +-a; the lines at offset a are then full from -b to b, and a line at offset d further
 * out holds the centres -a..a of the last step whose b reached it. The lines may run either
 * way, as the set is the same turned through a right angle. */
template <typename Lines>
__attribute__((always_inline)) inline void disc_walk(uint16_t r, Lines lines)
{
    int32_t cx = 0;
    int32_t cy = r;
    int32_t err = 1 - (int32_t)r;
    while (cy > cx) {
        lines(cx, cy);
        if (err < 0) {
            err += 2 * cx + 3;
        } else {
            err += 2 * (cx - cy) + 5;
            lines(cy, cx);
            cy--;
        }
        cx++;
    }
    // The lines beyond the last step that the last b still reached.
    for (int32_t d = cx; cx > 0 && d <= cy; d++) {
        lines(d, cx - 1);
    }
}

/* The disc of width 1 when its every pixel lands on the canvas and the plane. The ink and
 * the mapping are copies of this call's own, which no plane byte written can alias. */
template <typename Ink>
void disc_inside(const Ink ink, const GuiMap m, uint16_t xc, uint16_t yc, uint16_t r)
{
    disc_walk(r, [&](int32_t d, int32_t half) __attribute__((always_inline)) {
        filled_lines_inside(ink, m, xc, yc, (uint16_t)d, (uint16_t)half);
    });
}

/* A filled circle: the lines of the filled walk. Down the canvas suits a rotation whose
 * plane rows run down it. */
void fill_circle(const GuiMap *m, uint16_t xc, uint16_t yc, uint16_t r, uint16_t color,
                 uint32_t w)
{
    if (circle_inside(m, xc, yc, r, w)) {
        gui_with_ink(m->planes, color, [&](auto ink) { disc_inside(ink, *m, xc, yc, r); });
        return;
    }
    const bool down = m->swap != 0;
    disc_walk(r, [&](int32_t d, int32_t half) {
        filled_lines(m, xc, yc, (uint16_t)d, (uint16_t)half, down, color, w);
    });
}

}  // namespace

int gui_surface_circle(GuiSurface *surface, uint16_t xc, uint16_t yc, uint16_t r,
                       uint16_t color, uint32_t fill, uint32_t line_width)
{
    const GuiImage *im = surface->image;
    if (xc > im->width || yc > im->height) {
        return GUI_SURFACE_OFF_CANVAS;
    }
    if (line_width == 0 || (fill != FILL_NONE && fill != FILL_SOLID)) {
        return GUI_SURFACE_OK;
    }

    // A copy the compiler can keep in registers: every plane byte written could alias it.
    const GuiMap map = *gui_surface_map(surface);
    const GuiMap *m = &map;
    if (fill == FILL_SOLID) {
        fill_circle(m, xc, yc, r, color, line_width);
        return GUI_SURFACE_OK;
    }

    if (circle_inside(m, xc, yc, r, line_width)) {
        const GuiPen pen = gui_pen(m);
        gui_with_ink(pen.planes, color,
                     [&](auto ink) { outline_inside(ink, pen, xc, yc, r); });
    } else {
        octant_walk(r, [&](int32_t a, int32_t b) {
            draw_mirrored(m, xc, yc, (uint16_t)a, (uint16_t)b, color, line_width);
        });
    }
    return GUI_SURFACE_OK;
}
