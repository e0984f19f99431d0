/* Inside the paint library: the canvas geometry folded into one mapping, the painters that
 * the pixel, the primitives and the text share, and the UTF-8 text's glyph lookup. Not part
 * of the installed interface.
 *
 * Every painter paints exactly the pixels that Gui_SetPixel would paint for the same
 * coordinates, clipping and wrap-around included; they only get there by whole bytes and
 * masks instead of one bit at a time. */
#ifndef EPD_GUI_INTERNAL_H
#define EPD_GUI_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "epd_gui.h"
#include "fonts.h"

/* Where a canvas coordinate (x, y) lands, all sums modulo 65536:
 *   plane column = col_origin + col_step * (swap ? y : x)
 *   plane row    = row_origin + row_step * (swap ? x : y)
 * and the pixel is painted when x <= max_x, y <= max_y, column < columns and row < rows.
 * columns and rows are 0 when the rotation or mirror paints nothing. */
typedef struct {
    uint16_t max_x;
    uint16_t max_y;
    uint16_t columns;
    uint16_t rows;
    uint16_t pitch;
    uint16_t col_origin;
    uint16_t row_origin;
    int8_t col_step;
    int8_t row_step;
    uint8_t swap;
} GuiMap;

/* The part of Image that decides where a pixel lands, as it was when the mapping was made:
 * the bytes of width, height, mem_width and mem_height, then those of rotate, mirror,
 * width_bytes and height_bytes. */
typedef struct {
    uint64_t size;
    uint64_t layout;
} GuiGeometry;

extern GuiMap gui_current_map;
extern GuiGeometry gui_mapped_geometry;

static inline GuiGeometry gui_geometry(void)
{
    GuiGeometry g;
    memcpy(&g.size, (const char *)&Image + offsetof(GuiImage, width), sizeof g.size);
    memcpy(&g.layout, (const char *)&Image + offsetof(GuiImage, rotate), sizeof g.layout);
    return g;
}

void gui_remap(void);

/* The mapping of the canvas as Image describes it now. Image is a plain global that
 * callers may change at any time, so the mapping is checked against it on every call. */
static inline const GuiMap *gui_map(void)
{
    const GuiGeometry now = gui_geometry();
    if (now.size != gui_mapped_geometry.size || now.layout != gui_mapped_geometry.layout) {
        gui_remap();
    }
    return &gui_current_map;
}

/* The colour code applied to the bits of `mask` in byte `index` of the planes. */
static inline void gui_paint_byte(uint32_t index, uint8_t mask, uint16_t color)
{
    if (color == GUI_BLACK) {
        BWimage[index] = (uint8_t)(BWimage[index] & ~mask);
    } else if (color == GUI_RED) {
        RWimage[index] = (uint8_t)(RWimage[index] & ~mask);
    } else {
        BWimage[index] = (uint8_t)(BWimage[index] | mask);
        RWimage[index] = (uint8_t)(RWimage[index] | mask);
    }
}

/* Eight plane bytes from `index` on as one word, the first byte most significant, and back:
 * the painters' way of changing up to 64 neighbouring pixels of a plane row at once. */
static inline uint64_t gui_load_word(const uint8_t *plane, uint32_t index)
{
    uint64_t v;
    memcpy(&v, plane + index, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

static inline void gui_store_word(uint8_t *plane, uint32_t index, uint64_t v)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    memcpy(plane + index, &v, sizeof v);
}

/* One plane word from byte `index` on, the bits of `window` painted in `color`. */
__attribute__((always_inline)) inline void gui_paint_word(uint32_t index, uint64_t window,
                                                          uint16_t color)
{
    if (color == GUI_BLACK) {
        gui_store_word(BWimage, index, gui_load_word(BWimage, index) & ~window);
    } else if (color == GUI_RED) {
        gui_store_word(RWimage, index, gui_load_word(RWimage, index) & ~window);
    } else {
        gui_store_word(BWimage, index, gui_load_word(BWimage, index) | window);
        gui_store_word(RWimage, index, gui_load_word(RWimage, index) | window);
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
    gui_paint_byte((uint32_t)column / 8 + (uint32_t)row * m->pitch, (uint8_t)(0x80 >> (column % 8)),
                   color);
}

/* Whether the plane coordinates origin + step * c for every c in first..last lie on a plane
 * side of `size`, without a wrap modulo 65536 on the way. */
static inline bool gui_axis_inside(uint32_t first, uint32_t last, uint16_t origin, int8_t step,
                                   uint16_t size)
{
    return step > 0 ? origin + last < size : origin >= last && origin - first < size;
}

/* Whether gui_plot paints every pixel of the canvas box x0..x1, y0..y1 (x0 <= x1, y0 <= y1,
 * no wrap): then gui_plot_inside may paint them without a check. */
static inline bool gui_box_inside(const GuiMap *m, uint32_t x0, uint32_t x1, uint32_t y0,
                                  uint32_t y1)
{
    if (x1 > m->max_x || y1 > m->max_y) {
        return false;
    }
    const uint32_t u0 = m->swap ? y0 : x0;
    const uint32_t u1 = m->swap ? y1 : x1;
    const uint32_t v0 = m->swap ? x0 : y0;
    const uint32_t v1 = m->swap ? x1 : y1;
    return gui_axis_inside(u0, u1, m->col_origin, m->col_step, m->columns) &&
           gui_axis_inside(v0, v1, m->row_origin, m->row_step, m->rows);
}

/* The plane column and row of canvas coordinates u and v (x and y, or y and x when the
 * axes swap) inside a box that gui_box_inside accepted. */
static inline uint32_t gui_column_inside(const GuiMap *m, uint32_t u)
{
    return m->col_step > 0 ? m->col_origin + u : m->col_origin - u;
}

static inline uint32_t gui_row_inside(const GuiMap *m, uint32_t v)
{
    return m->row_step > 0 ? m->row_origin + v : m->row_origin - v;
}

/* gui_plot for a pixel of a box that gui_box_inside accepted. */
static inline void gui_plot_inside(const GuiMap *m, uint16_t x, uint16_t y, uint16_t color)
{
    const uint32_t column = gui_column_inside(m, m->swap ? y : x);
    const uint32_t row = gui_row_inside(m, m->swap ? x : y);
    gui_paint_byte(column / 8 + row * m->pitch, (uint8_t)(0x80 >> (column % 8)), color);
}

/* The mapping as sums for canvas coordinates inside a box that gui_box_inside accepted:
 *   plane column = column + column_x * x + column_y * y
 *   row's first byte = row_byte + row_byte_x * x + row_byte_y * y
 * so that a walk over such a box steps through the planes without a branch per pixel. */
typedef struct {
    int32_t column;
    int32_t column_x;
    int32_t column_y;
    int32_t row_byte;
    int32_t row_byte_x;
    int32_t row_byte_y;
} GuiPen;

static inline GuiPen gui_pen(const GuiMap *m)
{
    const int32_t pitch = m->pitch;
    GuiPen p;
    p.column = m->col_origin;
    p.column_x = m->swap ? 0 : m->col_step;
    p.column_y = m->swap ? m->col_step : 0;
    p.row_byte = (int32_t)m->row_origin * pitch;
    p.row_byte_x = m->swap ? m->row_step * pitch : 0;
    p.row_byte_y = m->swap ? 0 : m->row_step * pitch;
    return p;
}

/* gui_plot_inside through a pen. */
static inline void gui_pen_plot(const GuiPen *p, int32_t x, int32_t y, uint16_t color)
{
    const uint32_t column = (uint32_t)(p->column + p->column_x * x + p->column_y * y);
    const uint32_t row_byte = (uint32_t)(p->row_byte + p->row_byte_x * x + p->row_byte_y * y);
    gui_paint_byte(row_byte + column / 8, (uint8_t)(0x80 >> (column % 8)), color);
}

/* Plane columns first..last (first <= last) of one plane row, all on the plane. */
void gui_fill_plane_row(const GuiMap *m, uint32_t row, uint32_t first, uint32_t last,
                        uint16_t color);

/* An inclusive run of coordinates. */
typedef struct {
    uint32_t first;
    uint32_t last;
} GuiRun;

/* The coordinates c in 0..limit with (c - start) mod 65536 < count: the part of a wrapped
 * span of `count` coordinates from `start` that lands inside 0..limit. At most two runs,
 * returned in `runs`; the result is how many. */
int gui_span_runs(uint16_t start, uint64_t count, uint32_t limit, GuiRun runs[2]);

/* Every (x + i, y + j) with i < x_count and j < y_count, sums modulo 65536: a rectangle of
 * the canvas that may wrap around either edge of the coordinate space. */
void gui_fill_span(const GuiMap *m, uint16_t x, uint64_t x_count, uint16_t y, uint64_t y_count,
                   uint16_t color);

/* One glyph cell of font's size with its top-left at (x, y), drawn as Gui_Draw_Char draws
 * it: ink (set bits of `rows`, font->height rows of (width + 7) / 8 bytes, most significant
 * bit leftmost) in fg, the clear bits in bg unless bg is 0xFF. rows NULL is a blank cell.
 * Nothing is drawn when x or y lies beyond the canvas size. */
void gui_draw_glyph(uint16_t x, uint16_t y, const uint8_t *rows, const GuiFont *font, uint16_t bg,
                    uint16_t fg);

/* Whether text may be read from font: it has a table, and a table that lies in one of the
 * built-in ones holds all 95 glyphs of this cell size there (a descriptor copied from a
 * built-in font and given a larger cell would read past it). A table of the caller's own
 * cannot be measured: it must hold 95 glyphs, as fonts.h says. */
bool gui_font_readable(const GuiFont *font);

/* The rows of character c in font's table: 0x20-0x7E only, any other byte is a blank cell
 * (NULL), as a space. */
static inline const uint8_t *gui_ascii_rows(const GuiFont *font, uint8_t c)
{
    if (c < 0x20 || c > 0x7E) {
        return NULL;
    }
    const uint32_t row_bytes = font->width / 8 + (font->width % 8 != 0 ? 1 : 0);
    return font->table + (uint32_t)(c - 0x20) * font->height * row_bytes;
}

/* count characters of s (any bytes, as gui_ascii_rows reads them) in cells side by side,
 * cell i at (x + i * font->width, y): the same pixels as gui_draw_glyph for each. Nothing
 * is drawn for a font without a table. */
void gui_draw_glyph_run(uint16_t x, uint16_t y, const char *s, uint32_t count,
                        const GuiFont *font, uint16_t bg, uint16_t fg);

/* The built-in fonts' ASCII glyphs again, turned: glyph by glyph, its columns from the left,
 * each column's bits top to bottom (_Columns) or bottom to top (_Columns_Up), most
 * significant bit first, in (height + 7) / 8 bytes. Generated with the tables by
 * tools/fontgen. */
extern const uint8_t Font8_Columns[475];
extern const uint8_t Font12_Columns[1330];
extern const uint8_t Font16_Columns[2090];
extern const uint8_t Font20_Columns[3990];
extern const uint8_t Font24_Columns[4845];
extern const uint8_t Font8_Columns_Up[475];
extern const uint8_t Font12_Columns_Up[1330];
extern const uint8_t Font16_Columns_Up[2090];
extern const uint8_t Font20_Columns_Up[3990];
extern const uint8_t Font24_Columns_Up[4845];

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

#endif
