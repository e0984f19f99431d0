/* What the paint library's own files share and a user's program does not see. */
#ifndef EPD_GUI_INTERNAL_H
#define EPD_GUI_INTERNAL_H

#include <stdint.h>

#include "epd_gui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Draws one glyph cell with its top-left pixel at (x, y): font->height rows of
 * (font->width + 7) / 8 bytes from rows, ink in fg, the rest in bg unless bg is 0xFF;
 * rows NULL is a blank cell. Every pixel goes through Gui_SetPixel, so it clips. */
void gui_draw_glyph(uint16_t x, uint16_t y, const uint8_t *rows, const GuiFont *font,
                    uint16_t bg, uint16_t fg);

/* A malformed UTF-8 byte, which draws as a blank cell. */
#define GUI_NOT_A_CHARACTER 0xFFFFFFFFu

/* Decodes the UTF-8 character at the start of s (available > 0 bytes): stores its code
 * point, or GUI_NOT_A_CHARACTER for a malformed byte (overlong, surrogate, cut short, beyond
 * U+10FFFF), and returns the bytes it takes (1 for a malformed byte). */
uint32_t gui_utf8_next(const char *s, uint32_t available, uint32_t *code_point);

/* The bytes of a text: up to length, or to its zero byte if that comes first. */
uint32_t gui_text_bytes(const char *s, uint32_t length);

/* The glyph rows of a code point in a font: ASCII from the font's table, Latin-1 from its
 * Latin-1 table (Font8 ... Font24 only); NULL for a blank cell. */
const uint8_t *gui_glyph_rows(const GuiFont *font, uint32_t code_point);

#ifdef __cplusplus
}
#endif

#endif
