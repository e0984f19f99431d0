/* What the classic paint calls take: colour codes, fill bytes, styles, the canvas descriptor
 * and the clock time. Included by epd_gui.h and epd_gui_layout.h. */
#ifndef EPD_PAINT_TYPES_H
#define EPD_PAINT_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GUI_PLANE_BYTES 4000

/* Colour codes, for pixels, primitives and text. Every code other than black and red paints
 * white; GUI_WHITE is the one this library names. In text calls a background of 0xFF
 * (GUI_RED) means "no background". */
#define GUI_BLACK 0x00
#define GUI_RED 0xFF
#define GUI_WHITE 0x01

/* Fill bytes: eight pixels of one plane at once, for Gui_Clear (which writes the same byte
 * into both planes) and for planes filled by hand. These are bytes, not colour codes: a
 * colour code such as GUI_WHITE (0x01) given to Gui_Clear makes a striped mess. */
#define GUI_FILL_WHITE 0xFF  /* black/white plane: eight white pixels */
#define GUI_FILL_BLACK 0x00  /* black/white plane: eight black pixels */
#define GUI_FILL_NO_RED 0xFF /* red plane: eight pixels without red */
#define GUI_FILL_RED 0x00    /* red plane: eight red pixels */

/* Point styles: centred is a square of side 2 x size - 1 around (x - 1, y - 1); every other
 * value is a square of side size whose top-left pixel is (x - 1, y - 1). */
#define POINT_STYLE_CENTRED 1
#define POINT_STYLE_CORNER 0

#define LINE_SOLID 0
#define LINE_DOTTED 1

#define FILL_NONE 0
#define FILL_SOLID 1

typedef struct {
    uint8_t *buffer; /* selected image buffer; only Gui_DrawBitMap writes through it */
    uint16_t width;  /* logical size, after rotation */
    uint16_t height;
    uint16_t mem_width; /* physical size in pixels */
    uint16_t mem_height;
    uint16_t color;        /* recorded at initialisation, not used for drawing */
    uint16_t rotate;       /* 0, 90, 180 or 270 */
    uint16_t mirror;       /* 0 none, 1 horizontal, 2 vertical, 3 both */
    uint16_t width_bytes;  /* row pitch of the planes */
    uint16_t height_bytes; /* rows of the planes */
} GuiImage;

typedef struct {
    uint16_t year; /* the date is carried along for the caller; nothing here reads it */
    uint8_t month;
    uint8_t day;
    uint8_t hour; /* 0-99 each; a field of 100 or more is drawn as "--" */
    uint8_t min;
    uint8_t sec;
} GuiTime;

/* Length argument: the text runs to its terminating zero byte. */
#define GUI_TEXT_ALL 0xFFFFFFFFu

/* Where a line sits in its box. */
#define GUI_ALIGN_LEFT 0
#define GUI_ALIGN_CENTRE 1
#define GUI_ALIGN_RIGHT 2

#ifdef __cplusplus
}
#endif

#endif
