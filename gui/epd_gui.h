/* Paint library: two off-screen bit planes for the 122 x 250 panel, a canvas description
 * with rotation and mirroring, and the primitives, text, numbers and clock time drawn into
 * them. It touches only memory; the panel driver sends the planes.
 *
 * Planes: BWimage (bit 0 = black) and RWimage (bit 0 = red), 16 bytes a row, 250 rows,
 * most significant bit leftmost. Colour codes: GUI_BLACK, GUI_RED, anything else white.
 * Coordinates wrap modulo 65536, so a coordinate pushed below zero is clipped. */
#ifndef EPD_GUI_H
#define EPD_GUI_H

#include <stdint.h>

#include "fonts.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GUI_PLANE_BYTES 4000

/* Colour codes. Every code other than black and red paints white; GUI_WHITE is the one
 * this library names. In text calls a background of 0xFF (GUI_RED) means "no background". */
#define GUI_BLACK 0x00
#define GUI_RED   0xFF
#define GUI_WHITE 0x01

/* Point styles: centred is a square of side 2 x size - 1 around (x - 1, y - 1); every other
 * value is a square of side size whose top-left pixel is (x - 1, y - 1). */
#define POINT_STYLE_CENTRED 1
#define POINT_STYLE_CORNER  0

#define LINE_SOLID  0
#define LINE_DOTTED 1

#define FILL_NONE  0
#define FILL_SOLID 1

typedef struct {
    uint8_t *buffer;       /* selected image buffer; only Gui_DrawBitMap writes through it */
    uint16_t width;        /* logical size, after rotation */
    uint16_t height;
    uint16_t mem_width;    /* physical size in pixels */
    uint16_t mem_height;
    uint16_t color;        /* recorded at initialisation, not used for drawing */
    uint16_t rotate;       /* 0, 90, 180 or 270 */
    uint16_t mirror;       /* 0 none, 1 horizontal, 2 vertical, 3 both */
    uint16_t width_bytes;  /* row pitch of the planes */
    uint16_t height_bytes; /* rows of the planes */
} GuiImage;

typedef struct {
    uint16_t year;  /* the date is carried along for the caller; nothing here reads it */
    uint8_t month;
    uint8_t day;
    uint8_t hour;   /* 0-99 each; a field of 100 or more is drawn as "--" */
    uint8_t min;
    uint8_t sec;
} GuiTime;

extern GuiImage Image;
extern uint8_t BWimage[GUI_PLANE_BYTES];
extern uint8_t RWimage[GUI_PLANE_BYTES];

/* Canvas */
void Image_Init(uint8_t *image, uint16_t width, uint16_t height, uint16_t rotate, uint16_t color);
void Gui_SelectImage(uint8_t *image);
void Gui_SetRotate(uint16_t rotate);
void Gui_SetMirror(uint8_t mirror);
void Gui_SetPixel(uint16_t x, uint16_t y, uint16_t color);
void Gui_Clear(uint16_t color);
void Gui_ClearWindows(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end,
                      uint16_t color);
void Gui_DrawBitMap(const uint8_t *image);

/* Primitives */
void Gui_Draw_Point(uint16_t x, uint16_t y, uint16_t color, uint32_t size, uint32_t style);
void Gui_Draw_Line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                   uint32_t line_width, uint32_t line_style);
void Gui_Draw_Rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color,
                        uint32_t fill, uint32_t line_width);
void Gui_Draw_Circle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t color, uint32_t fill,
                     uint32_t line_width);

/* Text */
void Gui_Draw_Char(uint16_t x, uint16_t y, uint8_t c, const GuiFont *font, uint16_t bg,
                   uint16_t fg);
void Gui_Draw_Str(uint16_t x, uint16_t y, const char *s, const GuiFont *font, uint16_t bg,
                  uint16_t fg);
void Gui_Draw_Num(uint16_t x, uint16_t y, int32_t n, const GuiFont *font, uint16_t bg,
                  uint16_t fg);
void Gui_draw_time(uint16_t x, uint16_t y, const GuiTime *t, const GuiFont *font, uint16_t bg,
                   uint16_t fg);

#ifdef __cplusplus
}
#endif

#endif
