/* Inside the classic paint calls: a pixel as Gui_SetPixel paints it through a surface's
 * mapping (epd_gui_surface.h), and the mapping as the core's painters take it, onto which
 * the primitives and the text map their arguments. Not part of the installed interface. */
#ifndef EPD_GUI_INTERNAL_H
#define EPD_GUI_INTERNAL_H

#include <stdint.h>

#include "epd_gui_surface.h"
#include "fonts.h"
#include "paint_target.h"
#include "paint_types.h"

/* The colour code applied to the bits of `mask` in byte `index` of the planes. */
static inline void gui_paint_byte(GuiPlanes p, uint32_t index, uint8_t mask, uint16_t color)
{
    if (color == GUI_BLACK) {
        p.bw[index] = (uint8_t)(p.bw[index] & ~mask);
    } else if (color == GUI_RED) {
        p.red[index] = (uint8_t)(p.red[index] & ~mask);
    } else {
        p.bw[index] = (uint8_t)(p.bw[index] | mask);
        p.red[index] = (uint8_t)(p.red[index] | mask);
    }
}

/* Gui_SetPixel with the mapping at hand. */
static inline void gui_plot(const GuiMap *m, uint16_t x, uint16_t y, uint16_t color)
{
    if (x > m->max_x || y > m->max_y) {
        return;
    }
    uint16_t u = m->swap ? y : x;
    uint16_t v = m->swap ? x : y;
    uint16_t column = (uint16_t)(m->col_step > 0 ? m->col_origin + u : m->col_origin - u);
    uint16_t row = (uint16_t)(m->row_step > 0 ? m->row_origin + v : m->row_origin - v);
    if (column >= m->columns || row >= m->rows) {
        return;
    }
    gui_paint_byte(m->planes, (uint32_t)column / 8 + (uint32_t)row * m->pitch,
                   (uint8_t)(0x80 >> (column % 8)), color);
}

/* gui_surface_set_pixel after working the mapping out again: out of line, so that the
 * usual call, whose mapping is current, saves no registers for a call. */
void gui_remap_and_plot(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color);

/* gui_surface_set_pixel, for Gui_SetPixel to have inline on the global surface. */
__attribute__((always_inline)) inline void gui_surface_plot(GuiSurface *surface, uint16_t x,
                                                            uint16_t y, uint16_t color)
{
    if (gui_surface_stale(surface)) {
        gui_remap_and_plot(surface, x, y, color);
        return;
    }
    gui_plot(&surface->map, x, y, color);
}

/* The mapping as the core's target: the pixels gui_plot paints for x and y below 65536 are
 * exactly those of the target's canvas, each where gui_plot puts it. */
epd_paint::Target gui_target(const GuiMap &m);

/* A colour code as the core's ink. */
static inline epd_paint::Ink gui_ink(uint16_t color)
{
    return color == GUI_BLACK ? epd_paint::Ink::Black
           : color == GUI_RED ? epd_paint::Ink::Red
                              : epd_paint::Ink::White;
}

/* Whether text may be read from font: it has a table, and a table that lies in one of the
 * built-in ones holds all 95 glyphs of this cell size there (a descriptor copied from a
 * built-in font and given a larger cell would read past it). A table of the caller's own
 * cannot be measured: it must hold 95 glyphs, as fonts.h says. */
bool gui_font_readable(const GuiFont *font);

#endif
