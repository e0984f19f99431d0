/* Inside the paint library: the painters that the pixel, the primitives and the text share,
 * each writing the planes of the mapping it is given (epd_gui_surface.h), and the UTF-8
 * text's glyph lookup. Not part of the installed interface.
 *
 * Every painter paints exactly the pixels that Gui_SetPixel would paint for the same
 * coordinates on the same surface, clipping and wrap-around included; they only get there
 * by whole bytes and masks instead of one bit at a time. Walks keep their planes and their
 * mapping in copies of their own: a plane byte written could alias any mapping in memory,
 * but not a local whose address stays in the walk. */
#ifndef EPD_GUI_INTERNAL_H
#define EPD_GUI_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "paint_types.h"
#include "epd_gui_surface.h"
#include "fonts.h"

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

/* A colour code as what it does to the planes, settled once for a whole walk rather than at
 * every pixel, so that a walk holds only the plane it paints: black and red clear bits of
 * one plane, white sets them in both. */
struct GuiClearInk {
    uint8_t *plane;
    void byte(uint32_t index, uint8_t mask) const
    {
        plane[index] = (uint8_t)(plane[index] & ~mask);
    }
    void word(uint32_t index, uint64_t window) const
    {
        gui_store_word(plane, index, gui_load_word(plane, index) & ~window);
    }
};

struct GuiWhiteInk {
    uint8_t *bw;
    uint8_t *red;
    void byte(uint32_t index, uint8_t mask) const
    {
        bw[index] = (uint8_t)(bw[index] | mask);
        red[index] = (uint8_t)(red[index] | mask);
    }
    void word(uint32_t index, uint64_t window) const
    {
        gui_store_word(bw, index, gui_load_word(bw, index) | window);
        gui_store_word(red, index, gui_load_word(red, index) | window);
    }
};

/* walk(ink) with the ink of `color` on the planes p. */
template <typename Walk>
__attribute__((always_inline)) inline void gui_with_ink(GuiPlanes p, uint16_t color, Walk walk)
{
    if (color == GUI_BLACK) {
        walk(GuiClearInk{p.bw});
    } else if (color == GUI_RED) {
        walk(GuiClearInk{p.red});
    } else {
        walk(GuiWhiteInk{p.bw, p.red});
    }
}

/* Plane columns c0..c1 (c0 <= c1) of the plane row whose first byte is `row_byte`, all on
 * planes of plane_bytes, in an ink: as one masked word when they fit one inside the planes,
 * else a byte at a time. */
template <typename Ink>
__attribute__((always_inline)) inline void gui_ink_row(const Ink &ink, uint32_t plane_bytes,
                                                       uint32_t row_byte, uint32_t c0, uint32_t c1)
{
    const uint32_t index = row_byte + c0 / 8;
    if (c1 - c0 < 57 && index + 8 <= plane_bytes) {
        ink.word(index, (~0ull >> (c0 % 8)) & (~0ull << (63 - (c0 % 8 + (c1 - c0)))));
        return;
    }
    const uint32_t last = row_byte + c1 / 8;
    const uint8_t head = (uint8_t)(0xFF >> (c0 % 8));
    const uint8_t tail = (uint8_t)(0xFF << (7 - c1 % 8));
    if (index == last) {
        ink.byte(index, (uint8_t)(head & tail));
        return;
    }
    ink.byte(index, head);
    for (uint32_t k = index + 1; k < last; k++) {
        ink.byte(k, 0xFF);
    }
    ink.byte(last, tail);
}

/* One plane word from byte `index` on, the bits of `window` painted in `color`. */
__attribute__((always_inline)) inline void gui_paint_word(GuiPlanes p, uint32_t index,
                                                          uint64_t window, uint16_t color)
{
    if (color == GUI_BLACK) {
        gui_store_word(p.bw, index, gui_load_word(p.bw, index) & ~window);
    } else if (color == GUI_RED) {
        gui_store_word(p.red, index, gui_load_word(p.red, index) & ~window);
    } else {
        gui_store_word(p.bw, index, gui_load_word(p.bw, index) | window);
        gui_store_word(p.red, index, gui_load_word(p.red, index) | window);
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
    gui_paint_byte(m->planes, column / 8 + row * m->pitch, (uint8_t)(0x80 >> (column % 8)),
                   color);
}

/* The mapping as sums for canvas coordinates inside a box that gui_box_inside accepted:
 *   plane column = column + column_x * x + column_y * y
 *   row's first byte = row_byte + row_byte_x * x + row_byte_y * y
 * so that a walk over such a box steps through the planes without a branch per pixel. */
typedef struct {
    GuiPlanes planes;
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
    p.planes = m->planes;
    p.column = m->col_origin;
    p.column_x = m->swap ? 0 : m->col_step;
    p.column_y = m->swap ? m->col_step : 0;
    p.row_byte = (int32_t)m->row_origin * pitch;
    p.row_byte_x = m->swap ? m->row_step * pitch : 0;
    p.row_byte_y = m->swap ? 0 : m->row_step * pitch;
    return p;
}

/* gui_plot_inside through a pen, in an ink of gui_with_ink. */
template <typename Ink>
__attribute__((always_inline)) inline void gui_pen_plot(const Ink &ink, const GuiPen *p, int32_t x,
                                                        int32_t y)
{
    const uint32_t column = (uint32_t)(p->column + p->column_x * x + p->column_y * y);
    const uint32_t row_byte = (uint32_t)(p->row_byte + p->row_byte_x * x + p->row_byte_y * y);
    ink.byte(row_byte + column / 8, (uint8_t)(0x80 >> (column % 8)));
}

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

/* One glyph cell of font's size with its top-left at (x, y) of the mapping's canvas, drawn
 * as Gui_Draw_Char draws it: ink (set bits of `rows`, font->height rows of (width + 7) / 8
 * bytes, most significant bit leftmost) in fg, the clear bits in bg unless bg is 0xFF. rows
 * NULL is a blank cell. Nothing is drawn when x or y lies beyond the canvas size. */
void gui_draw_glyph(const GuiMap *m, uint16_t x, uint16_t y, const uint8_t *rows,
                    const GuiFont *font, uint16_t bg, uint16_t fg);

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
void gui_draw_glyph_run(const GuiMap *m, uint16_t x, uint16_t y, const char *s, uint32_t count,
                        const GuiFont *font, uint16_t bg, uint16_t fg);

/* The built-in fonts' ASCII glyphs again, turned: glyph by glyph, its columns from the left,
 * each column's bits top to bottom (_Columns) or bottom to top (_Columns_Up), most
 * significant bit first, in (height + 7) / 8 bytes. Generated with the tables by
 * generators/fontgen. */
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
