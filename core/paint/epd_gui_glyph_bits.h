/* Inside the paint library: what the glyph blit and the text-line painters share, the bits
 * of a glyph line, their reversal, and the built-in fonts' glyphs turned ahead. Not part of the installed interface. */
#ifndef EPD_GUI_GLYPH_BITS_H
#define EPD_GUI_GLYPH_BITS_H

#include <stdint.h>

#include "epd_gui_internal.h"

/* A background of this code leaves a glyph's clear pixels as they are. */
#define GUI_NO_BACKGROUND 0xFF

/* Cells of up to this many pixels along either side are blitted; larger ones are painted
 * pixel by pixel. */
#define GUI_BLIT_CELLS 32u

/* The ASCII glyphs of a font table, 0x20-0x7E. */
#define GUI_TURNED_GLYPHS 95u

/* The 32 bits of v in the opposite order. */
static inline uint32_t gui_reverse_bits(uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(v);
}

/* A glyph line of `Bytes` bytes (a row, or a column of the turned form) as cell bits, its
 * first cell at bit 31. */
template <uint32_t Bytes>
__attribute__((always_inline)) inline uint32_t gui_line_bits(const uint8_t *line)
{
    uint32_t v = 0;
    for (uint32_t b = 0; b < Bytes; b++) {
        v |= (uint32_t)line[b] << (24 - 8 * b);
    }
    return v;
}

/* A built-in font's ASCII table beside the same glyphs turned, both ways up. */
typedef struct {
    const uint8_t *table;
    uint16_t width;
    uint16_t height;
    const uint8_t *columns;    /* each column's top row first */
    const uint8_t *columns_up; /* each column's bottom row first */
} GuiTurnedFont;

/* The built-in font this is, table and cell, with its turned glyphs; NULL for any other. */
const GuiTurnedFont *gui_turned_font(const GuiFont *font);

/* The turned glyphs whose columns read from the left on the plane: bottom row first when
 * the rotation puts a column's bottom row leftmost. */
static inline const uint8_t *gui_turned_columns(const GuiTurnedFont &t, bool bottom_up)
{
    return bottom_up ? t.columns_up : t.columns;
}

#endif
