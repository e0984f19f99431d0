// Drawing on a canvas: colours and coordinates checked, then the shape painted where its
// coordinates say, cut at the canvas's edges.
#include <string.h>

#include "epd_canvas_codes.h"
#include "epd_canvas_internal.h"

using namespace epd_codes;

// Fills whole plane bytes, so turn and mirror play no part. A zero bit is ink: black gives bw 0x00
// and red 0xFF, red the reverse, and white 0xFF in both.
int epd_canvas_clear(EpdCanvas *c, EpdColour colour)
{
    epd_paint::Ink ink;
    // The ink itself goes unused here; the call only checks the colour.
    if (c == nullptr || !colour_ink(colour, &ink)) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    const size_t bytes = (size_t)c->pitch * c->rows;
    memset(c->bw, colour == EPD_BLACK ? 0x00 : 0xFF, bytes);
    memset(c->red, colour == EPD_RED ? 0x00 : 0xFF, bytes);
    return EPD_OK;
}

// Unlike the shapes' coordinates, x and y get no range check here and reach plot as given.
int epd_canvas_pixel(EpdCanvas *c, int32_t x, int32_t y, EpdColour colour)
{
    epd_paint::Ink ink;
    if (c == nullptr || !colour_ink(colour, &ink)) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    epd_paint::plot(c->paint, x, y, ink);
    return EPD_OK;
}

int epd_canvas_line(EpdCanvas *c, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    EpdColour colour, uint32_t thickness, int dotted)
{
    epd_paint::Ink ink;
    // Ends may lie off the canvas, from -32768 to 32767. The null test comes first, so a null
    // canvas reports EPD_E_ARGUMENT whatever else is wrong.
    if (c == nullptr || !colour_ink(colour, &ink) || !coordinates(x0, y0, x1, y1) ||
        thickness > kThickest) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    epd_paint::line(c->paint, x0, y0, x1, y1, ink, thickness, dotted != 0);
    return EPD_OK;
}

int epd_canvas_rectangle(EpdCanvas *c, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         EpdColour colour, int filled, uint32_t thickness)
{
    epd_paint::Ink ink;
    // The thickness is checked for a filled rectangle too.
    if (c == nullptr || !colour_ink(colour, &ink) || !coordinates(x0, y0, x1, y1) ||
        thickness > kThickest) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    epd_paint::rectangle(c->paint, x0, y0, x1, y1, ink, filled != 0, thickness);
    return EPD_OK;
}

int epd_canvas_circle(EpdCanvas *c, int32_t xc, int32_t yc, uint32_t radius, EpdColour colour,
                      int filled, uint32_t thickness)
{
    epd_paint::Ink ink;
    // The radius is unsigned, so a caller's -1 arrives as 4294967295 and is refused by the 32767
    // limit.
    if (c == nullptr || !colour_ink(colour, &ink) || !coordinate(xc) || !coordinate(yc) ||
        radius > (uint32_t)kMost || thickness > kThickest) {
        return c == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    epd_paint::circle(c->paint, xc, yc, radius, ink, filled != 0, thickness);
    return EPD_OK;
}
