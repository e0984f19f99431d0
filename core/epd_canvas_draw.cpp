// Drawing on a canvas: colours and coordinates checked, shapes landed exactly on the
// coordinates given, through the painters of the canvas's surface.
#include <stdlib.h>
#include <string.h>

#include "epd_canvas_codes.h"
#include "epd_canvas_internal.h"
#include "epd_gui_internal.h"

namespace {

using namespace epd_codes;

// The painters' shapes land one pixel up and left of their coordinates.
uint16_t painter(int32_t v)
{
    return (uint16_t)(v + 1);
}

bool inside(const EpdCanvas *c, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < c->image.width && y < c->image.height;
}

// A point of thickness t: the square of side 2t - 1 around it, cut to the canvas. The
// painters' points vanish whole when their centre lies off the canvas.
void square(EpdCanvas *c, int32_t x, int32_t y, uint16_t code, uint32_t t)
{
    if (t == 0) {
        return;
    }
    const int32_t grow = (int32_t)t - 1;
    const int32_t left = x - grow < 0 ? 0 : x - grow;
    const int32_t top = y - grow < 0 ? 0 : y - grow;
    const int32_t right = x + grow >= c->image.width ? c->image.width - 1 : x + grow;
    const int32_t bottom = y + grow >= c->image.height ? c->image.height - 1 : y + grow;
    if (left <= right && top <= bottom) {
        gui_surface_clear_windows(&c->surface, (uint16_t)left, (uint16_t)top, (uint16_t)(right + 1),
                                  (uint16_t)(bottom + 1), code);
    }
}

// Whether every point's square of a shape within left..right, top..bottom lies on the canvas
// (then the painters draw it as it is), or the points are single pixels at coordinates that
// do not wrap (then the painters drop just those off the canvas).
bool painters_draw(const EpdCanvas *c, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint32_t t)
{
    const int32_t grow = t > 1 ? (int32_t)t - 1 : 0;
    if (t <= 1) {
        return left >= 0 && top >= 0;
    }
    return left - grow >= 0 && top - grow >= 0 && right + grow < c->image.width &&
           bottom + grow < c->image.height;
}

// Whether a shape within left..right, top..bottom lies on the canvas with every point's
// square: then the painters draw it exactly, early-outs and all.
bool whole_on_canvas(const EpdCanvas *c, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, uint32_t t)
{
    const int32_t grow = t > 1 ? (int32_t)t - 1 : 0;
    return left - grow >= 0 && top - grow >= 0 && right + grow < c->image.width &&
           bottom + grow < c->image.height;
}

// A line walked in 32 bits, with the painters' error term, so that the pixels are the ones
// the painters would paint; its points' squares cut to the canvas.
void walk_line(EpdCanvas *c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t code,
               uint32_t thickness, bool dotted)
{
    const int32_t dx = abs(x1 - x0), dy = abs(y1 - y0);
    const int32_t sx = x0 > x1 ? -1 : 1, sy = y0 > y1 ? -1 : 1;
    int32_t err = dx - dy;
    int32_t x = x0, y = y0;
    for (uint32_t count = 1;; count++) {
        if (!dotted || count % 3 == 0) {
            square(c, x, y, code, thickness);
        }
        if (x == x1 && y == y1) {
            return;
        }
        const int32_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void line(EpdCanvas *c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t code,
          uint32_t thickness, bool dotted)
{
    const int32_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    const int32_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    if (painters_draw(c, left, top, right, bottom, thickness)) {
        gui_surface_line(&c->surface, painter(x0), painter(y0), painter(x1), painter(y1), code,
                         thickness, dotted ? LINE_DOTTED : LINE_SOLID);
    } else {
        walk_line(c, x0, y0, x1, y1, code, thickness, dotted);
    }
}

// The painters' circle point by point, its points' squares cut to the canvas: for a circle
// the painters refuse (its centre off the canvas) or would cut short.
void walk_circle(EpdCanvas *c, int32_t xc, int32_t yc, int32_t r, uint16_t code, bool filled,
                 uint32_t thickness)
{
    auto point = [&](int32_t x, int32_t y) { square(c, x, y, code, thickness); };
    octant_walk((uint16_t)r, [&](int32_t cx, int32_t cy) {
        for (int32_t s = filled ? cx : cy; s <= cy; s++) {
            point(xc + cx, yc + s);
            point(xc + s, yc + cx);
            point(xc - cx, yc + s);
            point(xc - s, yc + cx);
            point(xc - cx, yc - s);
            point(xc - s, yc - cx);
            point(xc + cx, yc - s);
            point(xc + s, yc - cx);
        }
    });
}

}  // namespace

int epd_canvas_clear(EpdCanvas *c, EpdColour colour)
{
    uint16_t code;
    if (c == nullptr || !colour_code(colour, &code)) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    const size_t bytes = (size_t)c->pitch * c->rows;
    memset(c->bw, colour == EPD_BLACK ? 0x00 : 0xFF, bytes);
    memset(c->red, colour == EPD_RED ? 0x00 : 0xFF, bytes);
    return EPD_OK;
}

int epd_canvas_pixel(EpdCanvas *c, int32_t x, int32_t y, EpdColour colour)
{
    uint16_t code;
    if (c == nullptr || !colour_code(colour, &code)) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    if (inside(c, x, y)) {
        gui_surface_set_pixel(&c->surface, (uint16_t)x, (uint16_t)y, code);
    }
    return EPD_OK;
}

int epd_canvas_line(EpdCanvas *c, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    EpdColour colour, uint32_t thickness, int dotted)
{
    uint16_t code;
    if (c == nullptr || !colour_code(colour, &code) || !coordinates(x0, y0, x1, y1) ||
        thickness > kThickest) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    line(c, x0, y0, x1, y1, code, thickness, dotted != 0);
    return EPD_OK;
}

int epd_canvas_rectangle(EpdCanvas *c, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         EpdColour colour, int filled, uint32_t thickness)
{
    uint16_t code;
    if (c == nullptr || !colour_code(colour, &code) || !coordinates(x0, y0, x1, y1) ||
        thickness > kThickest) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    const int32_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    const int32_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    if (!filled && whole_on_canvas(c, left, top, right, bottom, thickness)) {
        // The painters' outline is these four lines; it refuses a corner off the canvas.
        gui_surface_rectangle(&c->surface, painter(x0), painter(y0), painter(x1), painter(y1), code,
                              FILL_NONE, thickness);
        return EPD_OK;
    }
    if (!filled) {
        line(c, x0, y0, x1, y0, code, thickness, false);
        line(c, x0, y0, x0, y1, code, thickness, false);
        line(c, x1, y0, x1, y1, code, thickness, false);
        line(c, x0, y1, x1, y1, code, thickness, false);
        return EPD_OK;
    }
    // Both corners inside, cut to the canvas.
    const int32_t l = left < 0 ? 0 : left, t = top < 0 ? 0 : top;
    const int32_t r = right >= c->image.width ? c->image.width - 1 : right;
    const int32_t b = bottom >= c->image.height ? c->image.height - 1 : bottom;
    if (l <= r && t <= b) {
        gui_surface_clear_windows(&c->surface, (uint16_t)l, (uint16_t)t, (uint16_t)(r + 1),
                                  (uint16_t)(b + 1), code);
    }
    return EPD_OK;
}

int epd_canvas_circle(EpdCanvas *c, int32_t xc, int32_t yc, uint32_t radius, EpdColour colour,
                      int filled, uint32_t thickness)
{
    uint16_t code;
    if (c == nullptr || !colour_code(colour, &code) || !coordinate(xc) || !coordinate(yc) ||
        radius > (uint32_t)kMost || thickness > kThickest) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    const int32_t r = (int32_t)radius;
    if (inside(c, xc, yc) &&
        (thickness <= 1 || painters_draw(c, xc - r, yc - r, xc + r, yc + r, thickness))) {
        gui_surface_circle(&c->surface, painter(xc), painter(yc), (uint16_t)radius, code,
                           filled ? FILL_SOLID : FILL_NONE, thickness);
    } else {
        walk_circle(c, xc, yc, (int32_t)radius, code, filled != 0, thickness);
    }
    return EPD_OK;
}
