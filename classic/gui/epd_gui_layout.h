/* Text layout for a small display: UTF-8 strings with the Latin-1 letters and signs
 * (U+00A0-U+00FF: ° ± µ é ü £ ...) as well as ASCII, the width of a string, a line aligned
 * in a box, and word wrap. It draws into the canvas of epd_gui.h like the other text calls:
 * (x, y) is the top-left pixel of the first cell, ink in fg, the rest of each cell in bg,
 * or left as it was when bg is 0xFF. Nothing here refreshes the panel.
 *
 * Every character is one cell of the font's width. A code point outside ASCII and Latin-1,
 * a control character and each byte of a malformed sequence is a blank cell. Strings are
 * given with a length in bytes, so they need no terminating zero; GUI_TEXT_ALL reads up to
 * the zero byte, and a zero byte always ends the text. Fonts other than Font8 ... Font24
 * have ASCII only. */
#ifndef EPD_GUI_LAYOUT_H
#define EPD_GUI_LAYOUT_H

#include <stdint.h>

#include "epd_gui.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

/* The number of cells (characters) in the text. */
uint32_t Gui_Text_Cells(const char *s, uint32_t length);

/* The width of the text in pixels: cells x the font's width. */
uint32_t Gui_Text_Width(const char *s, uint32_t length, const GuiFont *font);

/* One line of text from (x, y), never wrapped: cells past the canvas's edge are cut off.
 * '\n' is a blank cell here. */
void Gui_Draw_Text(uint16_t x, uint16_t y, const char *s, uint32_t length, const GuiFont *font,
                   uint16_t bg, uint16_t fg);

/* One line in the box from x to x + width - 1 (pixels), top row y: GUI_ALIGN_LEFT,
 * GUI_ALIGN_CENTRE (a spare odd pixel goes right) or GUI_ALIGN_RIGHT. Only whole cells
 * inside the box are drawn: text wider than the box is cut at its right, whatever the
 * alignment. */
void Gui_Draw_Text_Aligned(uint16_t x, uint16_t y, uint16_t width, const char *s,
                           uint32_t length, const GuiFont *font, uint32_t align, uint16_t bg,
                           uint16_t fg);

/* Word wrap into the box of width x height pixels at (x, y): lines of the font's height,
 * broken at spaces, each aligned as above; a word longer than a line is broken at the box's
 * edge, '\n' starts a new line, the spaces where a line was broken are not drawn. Stops when
 * the next line would not fit. Returns how many bytes of the text were laid out (all of it
 * when it fitted), so the rest can go into another box. */
uint32_t Gui_Draw_Text_Wrapped(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                               const char *s, uint32_t length, const GuiFont *font,
                               uint32_t align, uint16_t bg, uint16_t fg);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
