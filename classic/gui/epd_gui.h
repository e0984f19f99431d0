/* Paint library: two off-screen bit planes for the 122 x 250 panel, a canvas description
 * with rotation and mirroring, and the primitives, text, numbers and clock time drawn into
 * them. It touches only memory; the panel driver sends the planes.
 *
 * Planes: BWimage (bit 0 = black) and RWimage (bit 0 = red), 16 bytes a row, 250 rows,
 * most significant bit leftmost. Colour codes: GUI_BLACK, GUI_RED, anything else white.
 * Coordinates wrap modulo 65536, so a coordinate pushed below zero is clipped.
 *
 * A program paints into BWimage and RWimage and sends them with EPD_Display after
 * EPD_HW_Init_GUI: Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, GUI_FILL_WHITE) makes the
 * 250 x 122 landscape canvas (x to the right, y down), Gui_Clear(GUI_FILL_WHITE) whitens it.
 * Coordinates are in pixels of the canvas; x from 0 to width - 1, y from 0 to height - 1.
 * Points, lines, rectangles and circles land one pixel up and to the left of the coordinates
 * given (a point at (x, y) of size 1 paints (x - 1, y - 1)); text, Gui_SetPixel and
 * Gui_ClearWindows land exactly on them. Nothing here refreshes or talks to the panel. */
#ifndef EPD_GUI_H
#define EPD_GUI_H

#include <stdint.h>

#include "fonts.h"
#include "paint_types.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

extern GuiImage Image;
extern uint8_t BWimage[GUI_PLANE_BYTES];
extern uint8_t RWimage[GUI_PLANE_BYTES];

/* Canvas */
/* Describes the planes as a canvas: physical width x height pixels (EPD_WIDTH x EPD_HEIGHT
 * for the panel), turned by rotate degrees (0, 90, 180, 270; 90 and 270 swap width and
 * height), no mirroring; image becomes the selected buffer; color is only recorded. Paints
 * nothing. A geometry larger than the 4000-byte planes is refused with one line. */
void Image_Init(uint8_t *image, uint16_t width, uint16_t height, uint16_t rotate, uint16_t color);
/* Selects the buffer Gui_DrawBitMap writes into (null: ignored). It must hold
 * width_bytes x height_bytes bytes of the canvas (4000 for the panel), which this call
 * cannot check: it takes no size. */
void Gui_SelectImage(uint8_t *image);
/* Changes the rotation only (0, 90, 180 or 270, others ignored); width and height stay. */
void Gui_SetRotate(uint16_t rotate);
/* Mirrors the canvas: 0 none, 1 left-right, 2 top-bottom, 3 both; others ignored. */
void Gui_SetMirror(uint8_t mirror);
/* Paints one pixel in a colour code: GUI_BLACK clears its black/white bit, GUI_RED clears
 * its red bit, any other code sets both (white), so black over red stays red until painted
 * white. Off the canvas: nothing. */
void Gui_SetPixel(uint16_t x, uint16_t y, uint16_t color);
/* Writes the fill byte (low 8 bits) into every byte of both planes, pixel or not:
 * GUI_FILL_WHITE gives a white canvas; 0x00 marks every pixel black and red at once. A fill
 * byte, not a colour code: to paint the canvas in a colour use Gui_ClearWindows. */
void Gui_Clear(uint16_t color);
/* Paints every pixel with x_start <= x < x_end and y_start <= y < y_end in a colour code. */
void Gui_ClearWindows(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end,
                      uint16_t color);
/* Copies a whole plane's bytes (4000 for the panel) from image into the selected buffer;
 * image must hold as many. A descriptor larger than the planes (changed by hand) copies
 * nothing. */
void Gui_DrawBitMap(const uint8_t *image);

/* Primitives: all in a colour code, all made of points; size and line width in pixels,
 * at least 1 (0 draws nothing). */
/* A square point: POINT_STYLE_CENTRED, side 2 x size - 1 around (x - 1, y - 1);
 * otherwise side size from (x - 1, y - 1) right and down. */
void Gui_Draw_Point(uint16_t x, uint16_t y, uint16_t color, uint32_t size, uint32_t style);
/* A line from (x0, y0) to (x1, y1), both ends included, of centred points of line_width;
 * LINE_SOLID, or LINE_DOTTED (every third point); any other style draws nothing. */
void Gui_Draw_Line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                   uint32_t line_width, uint32_t line_style);
/* A rectangle with corners (x0, y0) and (x1, y1): FILL_NONE an outline of line_width,
 * FILL_SOLID filled rows y0 to y1 - 1. A corner off the canvas: nothing drawn. */
void Gui_Draw_Rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                        uint32_t fill, uint32_t line_width);
/* A circle of radius r around (xc, yc): FILL_NONE an outline of line_width, FILL_SOLID a
 * disc. A centre off the canvas prints one line and draws nothing. */
void Gui_Draw_Circle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t color, uint32_t fill,
                     uint32_t line_width);

/* Text, in the fixed cells of a font (Font8 ... Font24 of fonts.h), with (x, y) the cell's
 * top-left pixel: ink in fg, the rest of the cell in bg, or left as it was when bg is 0xFF
 * (so red text is possible, a red background is not). For UTF-8 text with Latin-1 letters,
 * measuring, alignment and word wrap see epd_gui_layout.h. */
/* One ASCII character (0x20-0x7E; any other byte is a blank cell). */
void Gui_Draw_Char(uint16_t x, uint16_t y, uint8_t c, const GuiFont *font, uint16_t bg,
                   uint16_t fg);
/* A zero-terminated string, byte by byte, one cell each. A cell that would cross the
 * canvas's right edge starts a new line at x; one that would cross the bottom goes back to
 * the first line, one cell further right. '\n' is not a line break. */
void Gui_Draw_Str(uint16_t x, uint16_t y, const char *s, const GuiFont *font, uint16_t bg,
                  uint16_t fg);
/* A decimal number as Gui_Draw_Str draws it; 0 draws nothing, a negative one gets a '-'. */
void Gui_Draw_Num(uint16_t x, uint16_t y, int32_t n, const GuiFont *font, uint16_t bg,
                  uint16_t fg);
/* hh:mm:ss from t, the colons in narrower gaps (about 7.5 cells wide in all); a field of
 * 100 or more shows "--". */
void Gui_draw_time(uint16_t x, uint16_t y, const GuiTime *t, const GuiFont *font, uint16_t bg,
                   uint16_t fg);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
