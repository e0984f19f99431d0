// Primitives: every one is made of Gui_Draw_Point, and a point of Gui_SetPixel calls.
#include "epd_gui.h"

#include <stdio.h>
#include <stdlib.h>

// An inclusive run of coordinates.
typedef struct {
    uint32_t first;
    uint32_t last;
} Run;

// The coordinates c in 0..limit with (c - start) mod 65536 < count: the part of a
// wrapped span of `count` coordinates from `start` that Gui_SetPixel can accept.
// At most two runs, in the order the span visits them.
static int span_runs(uint16_t start, uint64_t count, uint32_t limit, Run runs[2])
{
    if (count == 0) {
        return 0;
    }
    if (count >= 65536) {
        runs[0].first = 0;
        runs[0].last = limit;
        return 1;
    }
    int n = 0;
    uint32_t end = start + (uint32_t)count - 1;  // up to 2 x 65535, past the wrap
    if (start <= limit) {
        uint32_t last = end < 65535 ? end : 65535;
        runs[n].first = start;
        runs[n].last = last < limit ? last : limit;
        n++;
    }
    if (end > 65535) {
        uint32_t last = end - 65536;
        runs[n].first = 0;
        runs[n].last = last < limit ? last : limit;
        n++;
    }
    return n;
}

void Gui_Draw_Point(uint16_t x, uint16_t y, uint16_t color, uint32_t size, uint32_t style)
{
    if (x > Image.width || y > Image.height) {
        return;
    }
    if (size == 0) {
        return;
    }

    // The square runs over (x + i - offset) for i below the side, with every sum taken
    // modulo 65536. Only coordinates up to the canvas size can be painted, so the loops
    // visit just those; the pixels painted are the same as visiting every i.
    uint64_t side;
    uint32_t offset;
    if (style == POINT_STYLE_CENTRED) {
        side = 2 * (uint64_t)size - 1;
        offset = size;
    } else {
        side = size;
        offset = 1;
    }
    Run xs[2];
    Run ys[2];
    int nx = span_runs((uint16_t)((uint32_t)x - offset), side, Image.width, xs);
    int ny = span_runs((uint16_t)((uint32_t)y - offset), side, Image.height, ys);
    for (int a = 0; a < nx; a++) {
        for (uint32_t px = xs[a].first; px <= xs[a].last; px++) {
            for (int b = 0; b < ny; b++) {
                for (uint32_t py = ys[b].first; py <= ys[b].last; py++) {
                    Gui_SetPixel((uint16_t)px, (uint16_t)py, color);
                }
            }
        }
    }
}

void Gui_Draw_Line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                   uint32_t line_width, uint32_t line_style)
{
    uint16_t x = x0;
    uint16_t y = y0;
    int32_t dx = abs((int32_t)x1 - (int32_t)x0);
    int32_t dy = abs((int32_t)y1 - (int32_t)y0);
    int32_t err = dx - dy;
    int sx = x0 > x1 ? -1 : 1;
    int sy = y0 > y1 ? -1 : 1;
    uint32_t count = 0;

    for (;;) {
        count++;
        if (line_style == LINE_SOLID || (line_style == LINE_DOTTED && count % 3 == 0)) {
            Gui_Draw_Point(x, y, color, line_width, POINT_STYLE_CENTRED);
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

void Gui_Draw_Rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                        uint32_t fill, uint32_t line_width)
{
    if (x0 > Image.width || y0 > Image.height || x1 > Image.width || y1 > Image.height) {
        return;
    }
    if (fill == FILL_SOLID) {
        for (uint16_t y = y0; y < y1; y++) {
            Gui_Draw_Line(x0, y, x1, y, color, line_width, LINE_SOLID);
        }
    } else {
        Gui_Draw_Line(x0, y0, x1, y0, color, line_width, LINE_SOLID);
        Gui_Draw_Line(x0, y0, x0, y1, color, line_width, LINE_SOLID);
        Gui_Draw_Line(x1, y0, x1, y1, color, line_width, LINE_SOLID);
        Gui_Draw_Line(x0, y1, x1, y1, color, line_width, LINE_SOLID);
    }
}

namespace {

/* The eight points of a circle's octants for one step (a, b) of the walk, in the order the
 * outline and the fill both draw them. */
void draw_mirrored(uint16_t xc, uint16_t yc, uint16_t a, uint16_t b, uint16_t color,
                   uint32_t line_width)
{
    Gui_Draw_Point((uint16_t)(xc + a), (uint16_t)(yc + b), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc + b), (uint16_t)(yc + a), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc - a), (uint16_t)(yc + b), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc - b), (uint16_t)(yc + a), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc - a), (uint16_t)(yc - b), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc - b), (uint16_t)(yc - a), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc + a), (uint16_t)(yc - b), color, line_width, POINT_STYLE_CENTRED);
    Gui_Draw_Point((uint16_t)(xc + b), (uint16_t)(yc - a), color, line_width, POINT_STYLE_CENTRED);
}

}  // namespace

void Gui_Draw_Circle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t color, uint32_t fill,
                     uint32_t line_width)
{
    if (xc > Image.width || yc > Image.height) {
        puts("ERR:circle center point out of screen area!\r");
        return;
    }

    // One octant is walked; its points are mirrored into the other seven.
    int32_t cx = 0;
    int32_t cy = r;
    int32_t err = 1 - (int32_t)r;
    while (cy > cx) {
        uint16_t a = (uint16_t)cx;
        if (fill == FILL_NONE) {
            draw_mirrored(xc, yc, a, (uint16_t)cy, color, line_width);
        } else if (fill == FILL_SOLID) {
            for (int32_t s = cx; s <= cy; s++) {
                draw_mirrored(xc, yc, a, (uint16_t)s, color, line_width);
            }
        }
        if (err < 0) {
            err += 2 * cx + 3;
        } else {
            err += 2 * (cx - cy) + 5;
            cy--;
        }
        cx++;
    }
}
