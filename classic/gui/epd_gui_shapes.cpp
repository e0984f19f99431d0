// The classic primitives on a surface, as the core's painters: each centre of a point,
// line, rectangle or circle is kept when it passes the point's own test (x <= width,
// y <= height), and its square lands one pixel up and left of it, every coordinate modulo
// 65536. Where no centre fails the test and no square wraps, the whole shape is the core's
// shape moved up and left; otherwise the core's walk visits the centres and each square is
// the core's box.
#include "epd_gui_internal.h"
#include "paint_walks.h"

namespace {

using epd_paint::Ink;
using epd_paint::Target;

// The coordinates (start + i) mod 65536, i < count, as at most two runs of plain ones: the
// canvas is at most 65536 wide, so what lies past 65535 is cut by the painter anyway.
int wrapped_runs(uint16_t start, uint64_t count, int64_t runs[2][2])
{
    if (count >= 65536) {
        runs[0][0] = 0, runs[0][1] = 65535;
        return 1;
    }
    const int64_t last = (int64_t)start + (int64_t)count - 1;
    runs[0][0] = start, runs[0][1] = last;
    if (last < 65536) {
        return 1;
    }
    runs[1][0] = start - 65536, runs[1][1] = last - 65536;
    return 2;
}

// Every (x + i, y + j), i < x_count, j < y_count, sums modulo 65536.
void wrapped_box(const Target &t, uint16_t x, uint64_t x_count, uint16_t y, uint64_t y_count,
                 Ink ink)
{
    if (x_count == 0 || y_count == 0) {
        return;
    }
    int64_t xs[2][2], ys[2][2];
    const int nx = wrapped_runs(x, x_count, xs), ny = wrapped_runs(y, y_count, ys);
    for (int a = 0; a < nx; a++) {
        for (int b = 0; b < ny; b++) {
            epd_paint::fill_box(t, xs[a][0], ys[b][0], xs[a][1], ys[b][1], ink);
        }
    }
}

struct Pen {
    Target target;
    GuiMap map;
    Ink ink;
    uint32_t width;  // of the centred points, at least 1
};

// A centred point: its square of side 2w - 1 around (x - 1, y - 1), when the point passes.
void centred_point(const Pen &p, uint16_t x, uint16_t y)
{
    if (x > p.map.max_x || y > p.map.max_y) {
        return;
    }
    const uint64_t side = 2 * (uint64_t)p.width - 1;
    wrapped_box(p.target, (uint16_t)(x - p.width), side, (uint16_t)(y - p.width), side, p.ink);
}

// Centred points at (x + i, y), i < count, or (x, y + i) when `down`, sums modulo 65536:
// the squares of the runs of centres that pass, each run one band.
void centred_run(const Pen &p, uint16_t x, uint16_t y, uint64_t count, bool down)
{
    const uint16_t fixed = down ? x : y, start = down ? y : x;
    const uint32_t max_along = down ? p.map.max_y : p.map.max_x;
    if (count == 0 || fixed > (down ? p.map.max_x : p.map.max_y)) {
        return;
    }
    const uint64_t side = 2 * (uint64_t)p.width - 1;
    int64_t runs[2][2];
    const int n = wrapped_runs(start, count, runs);
    for (int i = 0; i < n; i++) {
        const int64_t first = runs[i][0] < 0 ? 0 : runs[i][0];
        const int64_t last = runs[i][1] < max_along ? runs[i][1] : max_along;
        if (first > last) {
            continue;
        }
        const uint16_t band = (uint16_t)(first - p.width), across = (uint16_t)(fixed - p.width);
        const uint64_t band_count = (uint64_t)(last - first) + side;
        if (down) {
            wrapped_box(p.target, across, side, band, band_count, p.ink);
        } else {
            wrapped_box(p.target, band, band_count, across, side, p.ink);
        }
    }
}

Pen pen_of(GuiSurface *surface, uint16_t color, uint32_t width)
{
    const GuiMap &m = *gui_surface_map(surface);
    return Pen{gui_target(m), m, gui_ink(color), width};
}

// Whether every centre of the box x0..x1, y0..y1 passes and no square of width w around
// one wraps: then the shape is the core's, moved one up and left.
bool plain(const GuiMap &m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t w)
{
    return x0 >= w && y0 >= w && x1 <= m.max_x && y1 <= m.max_y && x1 + (uint64_t)w <= 65537 &&
           y1 + (uint64_t)w <= 65537;
}

}  // namespace

void gui_surface_point(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color,
                       uint32_t size, uint32_t style)
{
    const GuiImage *im = surface->image;
    if (x > im->width || y > im->height || size == 0) {
        return;
    }
    // Centred: side 2 size - 1 from size before; the corner style: side size from 1 before.
    const bool centred = style == POINT_STYLE_CENTRED;
    const uint64_t side = centred ? 2 * (uint64_t)size - 1 : size;
    const uint32_t offset = centred ? size : 1;
    wrapped_box(gui_target(*gui_surface_map(surface)), (uint16_t)((uint32_t)x - offset), side,
                (uint16_t)((uint32_t)y - offset), side, gui_ink(color));
}

void gui_surface_line(GuiSurface *surface, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                      uint16_t color, uint32_t line_width, uint32_t line_style)
{
    if (line_width == 0 || (line_style != LINE_SOLID && line_style != LINE_DOTTED)) {
        return;
    }
    const Pen p = pen_of(surface, color, line_width);
    const bool dotted = line_style == LINE_DOTTED;
    const uint16_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    const uint16_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    if (!dotted && (y0 == y1 || x0 == x1)) {
        // Along an axis every centre between the ends once: one band.
        const bool down = y0 != y1;
        centred_run(p, left, top, (uint64_t)(down ? bottom - top : right - left) + 1, down);
        return;
    }
    if (plain(p.map, left, top, right, bottom, line_width)) {
        epd_paint::line(p.target, x0 - 1, y0 - 1, x1 - 1, y1 - 1, p.ink, line_width, dotted);
        return;
    }
    epd_paint::walk_line(
        x0, y0, x1, y1, dotted,
        [&](int64_t x, int64_t y) { centred_point(p, (uint16_t)x, (uint16_t)y); },
        [](bool, bool) {});
}

void gui_surface_rectangle(GuiSurface *surface, uint16_t x0, uint16_t y0, uint16_t x1,
                           uint16_t y1, uint16_t color, uint32_t fill, uint32_t line_width)
{
    const GuiImage *im = surface->image;
    if (x0 > im->width || y0 > im->height || x1 > im->width || y1 > im->height) {
        return;
    }
    if (fill != FILL_SOLID) {
        gui_surface_line(surface, x0, y0, x1, y0, color, line_width, LINE_SOLID);
        gui_surface_line(surface, x0, y0, x0, y1, color, line_width, LINE_SOLID);
        gui_surface_line(surface, x1, y0, x1, y1, color, line_width, LINE_SOLID);
        gui_surface_line(surface, x0, y1, x1, y1, color, line_width, LINE_SOLID);
        return;
    }
    // Solid lines on the rows y0 up to y1 (not included), all the same band across.
    if (y0 >= y1 || line_width == 0) {
        return;
    }
    const uint16_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    const uint64_t side = 2 * (uint64_t)line_width - 1;
    wrapped_box(gui_target(*gui_surface_map(surface)), (uint16_t)(left - line_width),
                (uint64_t)(right - left) + side, (uint16_t)(y0 - line_width),
                (uint64_t)(y1 - 1 - y0) + side, gui_ink(color));
}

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
    const Pen p = pen_of(surface, color, line_width);
    const bool filled = fill == FILL_SOLID;
    if (xc >= r && yc >= r && plain(p.map, xc - r, yc - r, xc + r, yc + r, line_width)) {
        epd_paint::circle(p.target, xc - 1, yc - 1, r, p.ink, filled, line_width);
        return GUI_SURFACE_OK;
    }
    if (filled) {
        epd_paint::walk_disc(r, [&](int64_t d, int64_t half) {
            const uint64_t count = 2 * (uint64_t)half + 1;
            const uint16_t from = (uint16_t)(xc - half);
            centred_run(p, from, (uint16_t)(yc + d), count, false);
            if (d != 0) {
                centred_run(p, from, (uint16_t)(yc - d), count, false);
            }
        });
        return GUI_SURFACE_OK;
    }
    epd_paint::walk_octant(r, [&](int64_t a, int64_t b) {
        centred_point(p, (uint16_t)(xc + a), (uint16_t)(yc + b));
        centred_point(p, (uint16_t)(xc + b), (uint16_t)(yc + a));
        centred_point(p, (uint16_t)(xc - a), (uint16_t)(yc + b));
        centred_point(p, (uint16_t)(xc - b), (uint16_t)(yc + a));
        centred_point(p, (uint16_t)(xc - a), (uint16_t)(yc - b));
        centred_point(p, (uint16_t)(xc - b), (uint16_t)(yc - a));
        centred_point(p, (uint16_t)(xc + a), (uint16_t)(yc - b));
        centred_point(p, (uint16_t)(xc + b), (uint16_t)(yc - a));
    });
    return GUI_SURFACE_OK;
}

void gui_surface_clear_windows(GuiSurface *surface, uint16_t x_start, uint16_t y_start,
                               uint16_t x_end, uint16_t y_end, uint16_t color)
{
    const uint32_t x_count = x_end > x_start ? (uint32_t)(x_end - x_start) : 0;
    const uint32_t y_count = y_end > y_start ? (uint32_t)(y_end - y_start) : 0;
    wrapped_box(gui_target(*gui_surface_map(surface)), x_start, x_count, y_start, y_count,
                gui_ink(color));
}
