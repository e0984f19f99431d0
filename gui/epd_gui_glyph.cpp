// One glyph cell blitted from its rows: each line of the cell that lies along a plane row
// is painted with a mask over up to five bytes, whatever the rotation and mirror.
#include "epd_gui_internal.h"

#include <stddef.h>
#include <string.h>

// A background of this code leaves the glyph's clear pixels as they are.
#define NO_BACKGROUND 0xFF

namespace {

// Cells of up to this many pixels along either side are blitted; larger ones are painted
// pixel by pixel.
constexpr uint32_t kBlitCells = 32;

// A line of cells as a word: cell i at bit 31 - i.
constexpr uint32_t cell_bit(uint32_t i) { return 0x80000000u >> i; }

uint32_t reverse_bits(uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(v);
}

// The 8 x 8 bit matrix with row i in byte i from the top and column j at its bit 7 - j,
// reflected about its diagonal.
uint64_t transpose8(uint64_t x)
{
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// One side of the cell: cells i < count at canvas coordinates start + i, which land on
// plane coordinates first + step * i (modulo 65536).
struct Side {
    uint32_t count;
    uint32_t accepted;  // the cells Gui_SetPixel would paint, as cell bits
    uint16_t first;
    int step;
};

Side cell_side(uint16_t start, uint32_t count, uint16_t max_canvas, uint16_t origin, int step,
               uint16_t limit)
{
    Side s;
    s.count = count;
    s.step = step;
    s.first = (uint16_t)(origin + step * start);
    const uint16_t last = (uint16_t)(s.first + step * (int)(count - 1));
    // Within the canvas size without a wrap, and both ends on the plane: every cell between
    // is on it too, as a plane side is far shorter than 65536 - 32.
    if ((uint32_t)start + count - 1 <= max_canvas && s.first < limit && last < limit) {
        s.accepted = ~0u << (32 - count);
        return s;
    }
    s.accepted = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint16_t c = (uint16_t)(start + i);
        const uint16_t p = (uint16_t)(s.first + step * (int)i);
        if (c <= max_canvas && p < limit) {
            s.accepted |= cell_bit(i);
        }
    }
    return s;
}

// The row bits of one plane row of the cell, left to right on the plane from `column`.
struct Placement {
    uint32_t accepted;  // accepted cells, the leftmost at bit 31
    uint32_t shift;     // cells before the leftmost accepted one
    bool reversed;      // cell order runs right to left on the plane
    uint16_t column;
    uint32_t bytes;     // plane bytes the accepted cells touch
};

Placement place_along(const Side &s)
{
    Placement p;
    p.reversed = s.step < 0;
    uint32_t accepted = s.accepted;
    uint16_t left = s.first;
    if (p.reversed) {
        // A whole side reads the same either way round.
        if (accepted != ~0u << (32 - s.count)) {
            accepted = reverse_bits(accepted) << (32 - s.count);
        }
        left = (uint16_t)(s.first - (s.count - 1));
    }
    p.shift = (uint32_t)__builtin_clz(accepted);
    p.accepted = accepted << p.shift;
    p.column = (uint16_t)(left + p.shift);
    const uint32_t span = 32 - (uint32_t)__builtin_ctz(p.accepted);
    p.bytes = (p.column % 8 + span + 7) / 8;
    return p;
}

// The bits of `window` (plane byte `index` in its top byte, then the bytes after it) painted
// in `color` one byte at a time; `bytes` is how many of its bytes hold cells.
void paint_bytes(uint32_t index, uint32_t bytes, uint64_t window, uint16_t color)
{
    for (uint32_t b = 0; b < bytes; b++) {
        const uint8_t mask = (uint8_t)(window >> (56 - 8 * b));
        if (mask != 0) {
            gui_paint_byte(index + b, mask, color);
        }
    }
}

// What one glyph's lines share: where they land and in which colours.
struct Blit {
    uint32_t pitch;
    uint32_t byte;      // plane byte of the leftmost accepted cell
    uint32_t offset;    // shift from cell bits to a word whose top byte is that byte
    uint32_t bytes;     // plane bytes the accepted cells touch
    uint32_t shift;     // cells before the leftmost accepted one
    uint32_t accepted;  // accepted cells along, the leftmost at bit 31
    Side across;
    bool opaque;        // the clear cells are painted in bg
    uint16_t fg_color;
    uint16_t bg_color;
};

// One plane word from byte `index` on, the bits of `window` painted in `color`.
__attribute__((always_inline)) inline void paint_word(uint32_t index, uint64_t window,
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

// Line i across the glyph, its cells in plane order from the left at bit 31, painted into
// its plane row: ink in fg, the clear cells in bg when opaque.
__attribute__((always_inline)) inline void paint_cells(const Blit &blit, uint32_t i, uint32_t cells)
{
    if ((blit.across.accepted & cell_bit(i)) == 0) {
        return;
    }
    const uint32_t line = cells << blit.shift;
    const uint32_t ink = line & blit.accepted;
    const uint32_t paper = blit.opaque ? ~line & blit.accepted : 0;
    if ((ink | paper) == 0) {
        return;
    }
    const uint16_t row = (uint16_t)(blit.across.first + blit.across.step * (int)i);
    const uint32_t index = (uint32_t)row * blit.pitch + blit.byte;
    if (index + 8 > GUI_PLANE_BYTES) {
        // Too near the planes' end for a whole word: byte by byte.
        paint_bytes(index, blit.bytes, (uint64_t)paper << blit.offset, blit.bg_color);
        paint_bytes(index, blit.bytes, (uint64_t)ink << blit.offset, blit.fg_color);
        return;
    }
    // A whole word: its bytes beyond the cells are written back as they were.
    if (paper != 0) paint_word(index, (uint64_t)paper << blit.offset, blit.bg_color);
    if (ink != 0) paint_word(index, (uint64_t)ink << blit.offset, blit.fg_color);
}

// The glyph's row r as cell bits, column k at bit 31 - k.
uint32_t glyph_row(const uint8_t *rows, uint32_t row_bytes, uint32_t r)
{
    const uint8_t *p = rows + r * row_bytes;
    uint32_t v = 0;
    for (uint32_t b = 0; b < row_bytes; b++) {
        v |= (uint32_t)p[b] << (24 - 8 * b);
    }
    return v;
}

// Up to eight glyph rows from `p` on, `Stride` bytes apart, as an 8 x 8 block (first row
// in the top byte), reflected so that byte j from the top is bit column j over those rows.
// The stride is a constant so that each row's byte is read at a fixed offset.
template <int32_t Stride>
uint64_t column_block(const uint8_t *p, uint32_t count)
{
    uint64_t block = 0;
    if (count == 8) {
        block = (uint64_t)p[0] << 56 | (uint64_t)p[Stride] << 48 | (uint64_t)p[2 * Stride] << 40 |
                (uint64_t)p[3 * Stride] << 32 | (uint64_t)p[4 * Stride] << 24 |
                (uint64_t)p[5 * Stride] << 16 | (uint64_t)p[6 * Stride] << 8 |
                (uint64_t)p[7 * Stride];
    } else {
        for (uint32_t i = 0; i < count; i++) {
            block |= (uint64_t)p[(int32_t)i * Stride] << (56 - 8 * i);
        }
    }
    return block == 0 ? 0 : transpose8(block);
}

// Exchanges the bytes of x and y that the mask picks in y, `shift` bits apart.
inline void swap_bytes(uint64_t &x, uint64_t &y, uint32_t shift, uint64_t mask)
{
    const uint64_t t = ((x << shift) ^ y) & mask;
    y ^= t;
    x ^= t >> shift;
}

// The glyph's columns as lines (the rotation turns them along plane rows): each 8 x 8 block
// reflected, then the blocks' bytes of one column gathered by a 4 x 4 byte transpose in
// each half of the words. Read from the bottom row up when `BottomUp`, so that a line's
// first cell is the glyph's bottom row. `lines` has room for a block past the width. The
// row length is a constant, one version for each.
template <uint32_t RowBytes, bool BottomUp>
void column_lines(const uint8_t *rows, uint32_t height, uint32_t lines[kBlitCells + 8])
{
    constexpr int32_t stride = BottomUp ? -(int32_t)RowBytes : (int32_t)RowBytes;
    const uint8_t *first = BottomUp ? rows + (height - 1) * RowBytes : rows;
    for (uint32_t b = 0; b < RowBytes; b++) {
        uint64_t block[kBlitCells / 8] = {0, 0, 0, 0};
        for (uint32_t n = 0; 8 * n < height; n++) {
            const uint32_t count = height - 8 * n < 8 ? height - 8 * n : 8;
            block[n] = column_block<stride>(first + (int32_t)(8 * n) * stride + b, count);
        }
        // Byte j of block n becomes byte n of column j's word (columns 0-3 in the top
        // halves, 4-7 in the bottom ones).
        swap_bytes(block[0], block[1], 8, 0xFF00FF00FF00FF00ull);
        swap_bytes(block[2], block[3], 8, 0xFF00FF00FF00FF00ull);
        swap_bytes(block[0], block[2], 16, 0xFFFF0000FFFF0000ull);
        swap_bytes(block[1], block[3], 16, 0xFFFF0000FFFF0000ull);
        uint32_t *out = lines + 8 * b;
        for (uint32_t j = 0; j < 4; j++) {
            out[j] = (uint32_t)(block[j] >> 32);
            out[4 + j] = (uint32_t)block[j];
        }
    }
}

template <bool BottomUp>
void column_lines(const uint8_t *rows, uint32_t row_bytes, uint32_t height,
                  uint32_t lines[kBlitCells + 8])
{
    switch (row_bytes) {
    case 1: column_lines<1, BottomUp>(rows, height, lines); break;
    case 2: column_lines<2, BottomUp>(rows, height, lines); break;
    case 3: column_lines<3, BottomUp>(rows, height, lines); break;
    default: column_lines<4, BottomUp>(rows, height, lines); break;
    }
}

// A built-in font's ASCII table beside the same glyphs turned, both ways up.
struct TurnedFont {
    const uint8_t *table;
    uint16_t width;
    uint16_t height;
    const uint8_t *columns;     // each column's top row first
    const uint8_t *columns_up;  // each column's bottom row first
};

constexpr uint32_t kTurnedGlyphs = 95;

const TurnedFont kTurnedFonts[] = {
    {Font8_Table, 5, 8, Font8_Columns, Font8_Columns_Up},
    {Font12_Table, 7, 12, Font12_Columns, Font12_Columns_Up},
    {Font16_Table, 11, 16, Font16_Columns, Font16_Columns_Up},
    {Font20_Table, 14, 20, Font20_Columns, Font20_Columns_Up},
    {Font24_Table, 17, 24, Font24_Columns, Font24_Columns_Up},
};

// The built-in font this is, table and cell, with its turned glyphs; NULL for any other.
const TurnedFont *turned_font(const GuiFont *font)
{
    for (const TurnedFont &t : kTurnedFonts) {
        if (font->table == t.table && font->width == t.width && font->height == t.height) {
            return &t;
        }
    }
    return NULL;
}

// The turned glyphs whose columns read from the left on the plane: bottom row first when
// the rotation puts a column's bottom row leftmost.
const uint8_t *turned_columns(const TurnedFont &t, bool bottom_up)
{
    return bottom_up ? t.columns_up : t.columns;
}

// The columns of the glyph whose rows these are, when they are a glyph of a built-in font's
// ASCII table in that font's cell; NULL for any other rows, which are turned as they are
// drawn.
const uint8_t *turned_glyph(const uint8_t *rows, const GuiFont *font, uint32_t row_bytes,
                            bool bottom_up)
{
    if (const TurnedFont *found = turned_font(font)) {
        const TurnedFont &t = *found;
        // Compared as numbers: the rows may lie in another table altogether.
        const uintptr_t offset = (uintptr_t)rows - (uintptr_t)t.table;
        const uint32_t glyph_bytes = (uint32_t)t.height * row_bytes;
        if (offset >= kTurnedGlyphs * glyph_bytes || offset % glyph_bytes != 0) {
            return NULL;
        }
        const uint32_t column_bytes = ((uint32_t)t.height + 7) / 8;
        return turned_columns(t, bottom_up) + offset / glyph_bytes * t.width * column_bytes;
    }
    return NULL;
}

// A glyph line of `Bytes` bytes (a row, or a column of the turned form) as cell bits, its
// first cell at bit 31.
template <uint32_t Bytes>
__attribute__((always_inline)) inline uint32_t line_bits(const uint8_t *line)
{
    uint32_t v = 0;
    for (uint32_t b = 0; b < Bytes; b++) {
        v |= (uint32_t)line[b] << (24 - 8 * b);
    }
    return v;
}

template <uint32_t ColumnBytes>
void turned_lines(const uint8_t *columns, uint32_t width, uint32_t lines[kBlitCells + 8])
{
    for (uint32_t k = 0; k < width; k++, columns += ColumnBytes) {
        lines[k] = line_bits<ColumnBytes>(columns);
    }
}

void turned_lines(const uint8_t *columns, uint32_t width, uint32_t height,
                  uint32_t lines[kBlitCells + 8])
{
    switch ((height + 7) / 8) {
    case 1: turned_lines<1>(columns, width, lines); break;
    case 2: turned_lines<2>(columns, width, lines); break;
    case 3: turned_lines<3>(columns, width, lines); break;
    default: turned_lines<4>(columns, width, lines); break;
    }
}

// The usual turned glyph (ink only, every line on the plane, a whole word from each line's
// first byte inside the planes) painted column by column straight from its turned form.
template <uint32_t ColumnBytes>
void paint_turned(const Blit &blit, uint32_t index, const uint8_t *columns)
{
    const int32_t next = blit.across.step * (int32_t)blit.pitch;
    const bool white = blit.fg_color != GUI_BLACK && blit.fg_color != GUI_RED;
    uint8_t *plane = blit.fg_color == GUI_RED ? RWimage : BWimage;
    for (uint32_t i = 0; i < blit.across.count; i++, index += next, columns += ColumnBytes) {
        const uint32_t ink = (line_bits<ColumnBytes>(columns) << blit.shift) & blit.accepted;
        if (ink == 0) {
            continue;
        }
        const uint64_t window = (uint64_t)ink << blit.offset;
        if (white) {
            paint_word(index, window, blit.fg_color);
        } else {
            gui_store_word(plane, index, gui_load_word(plane, index) & ~window);
        }
    }
}

void paint_turned(const Blit &blit, uint32_t index, const uint8_t *columns, uint32_t height)
{
    switch ((height + 7) / 8) {
    case 1: paint_turned<1>(blit, index, columns); break;
    case 2: paint_turned<2>(blit, index, columns); break;
    case 3: paint_turned<3>(blit, index, columns); break;
    default: paint_turned<4>(blit, index, columns); break;
    }
}

// A text line of built-in glyphs whose cells all lie inside the planes, ink only, on a
// canvas that turns glyph columns along plane rows: the columns of the line follow each
// other one plane row apart, so the line is set up once and each column is one masked word.
struct TurnedRun {
    const uint8_t *glyphs;  // the font's turned glyphs, read from the left on the plane
    uint32_t index;         // plane byte of the first column's word
    int32_t next;           // from one column's word to the next
    uint32_t offset;        // shift from column bits to that word
    uint32_t accepted;      // the cells of a column, the leftmost on the plane at bit 31
};

template <uint32_t ColumnBytes, bool White>
void paint_turned_run(const TurnedRun &run, const char *s, uint32_t count, uint32_t width,
                      uint8_t *plane)
{
    // Copies the compiler can keep in registers: every plane byte written could alias them.
    const uint8_t *const glyphs = run.glyphs;
    const uint32_t next = (uint32_t)run.next;
    const uint32_t offset = run.offset;
    const uint32_t accepted = run.accepted;
    const uint32_t glyph_bytes = width * ColumnBytes;
    uint32_t index = run.index;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t c = (uint8_t)s[i];
        if (c < 0x20 || c > 0x7E) {
            index += width * next;  // a blank cell: no ink
            continue;
        }
        const uint8_t *column = glyphs + (uint32_t)(c - 0x20) * glyph_bytes;
        for (uint32_t k = 0; k < width; k++, column += ColumnBytes, index += next) {
            const uint32_t ink = line_bits<ColumnBytes>(column) & accepted;
            if (ink == 0) {
                continue;
            }
            const uint64_t window = (uint64_t)ink << offset;
            if (White) {
                paint_word(index, window, GUI_WHITE);
            } else {
                gui_store_word(plane, index, gui_load_word(plane, index) & ~window);
            }
        }
    }
}

template <uint32_t ColumnBytes>
void paint_turned_run(const TurnedRun &run, const char *s, uint32_t count, uint32_t width,
                      uint16_t fg)
{
    if (fg == GUI_BLACK) {
        paint_turned_run<ColumnBytes, false>(run, s, count, width, BWimage);
    } else if (fg == GUI_RED) {
        paint_turned_run<ColumnBytes, false>(run, s, count, width, RWimage);
    } else {
        paint_turned_run<ColumnBytes, true>(run, s, count, width, NULL);
    }
}

// The text line drawn as a TurnedRun when it is one; false when it is not, and nothing drawn.
bool draw_turned_run(uint16_t x, uint16_t y, const char *s, uint32_t count, const GuiFont *font,
                     uint16_t bg, uint16_t fg)
{
    const GuiMap m = *gui_map();
    const TurnedFont *turned = m.swap && bg == NO_BACKGROUND ? turned_font(font) : NULL;
    if (turned == NULL) {
        return false;
    }
    const uint32_t width = turned->width;
    const uint32_t height = turned->height;
    const uint32_t x_last = (uint32_t)x + count * width - 1;
    const uint32_t y_last = (uint32_t)y + height - 1;
    if (!gui_box_inside(&m, x, x_last, y, y_last)) {
        return false;
    }
    // Glyph columns run along plane rows: canvas y picks the plane column, x the plane row.
    const uint32_t top = gui_column_inside(&m, y);
    const uint32_t bottom = gui_column_inside(&m, y_last);
    const uint32_t left = top < bottom ? top : bottom;
    const uint32_t first_row = gui_row_inside(&m, x);
    const uint32_t last_row = gui_row_inside(&m, x_last);
    const uint32_t byte = left / 8;
    if (first_row * m.pitch + byte + 8 > GUI_PLANE_BYTES ||
        last_row * m.pitch + byte + 8 > GUI_PLANE_BYTES) {
        return false;  // a column's word would reach past the planes
    }
    TurnedRun run;
    run.glyphs = turned_columns(*turned, m.col_step < 0);
    run.index = first_row * m.pitch + byte;
    run.next = m.row_step * (int32_t)m.pitch;
    run.offset = 32 - left % 8;
    run.accepted = ~0u << (32 - height);
    switch ((height + 7) / 8) {
    case 1: paint_turned_run<1>(run, s, count, width, fg); break;
    case 2: paint_turned_run<2>(run, s, count, width, fg); break;
    default: paint_turned_run<3>(run, s, count, width, fg); break;
    }
    return true;
}

// A text line of glyphs on a canvas whose plane rows run along the glyph rows, ink only,
// every cell inside the planes: each glyph row is one masked word, and glyph i lies `width`
// plane columns on from glyph i - 1 (back, when the plane runs the other way).
struct RowRun {
    const uint8_t *table;  // the font's glyph rows
    uint32_t width;
    uint32_t height;
    uint32_t first_row;    // first byte of the plane row of the glyphs' top row
    int32_t next;          // from one glyph row's plane row to the next
    uint32_t left;         // plane column of glyph 0's leftmost pixel on the plane
};

template <uint32_t RowBytes, bool Reversed, bool White>
void paint_row_run(const RowRun &run, const char *s, uint32_t count, uint8_t *plane)
{
    // Copies the compiler can keep in registers: every plane byte written could alias them.
    const uint8_t *const table = run.table;
    const uint32_t width = run.width;
    const uint32_t height = run.height;
    const uint32_t next = (uint32_t)run.next;
    const uint32_t accepted = ~0u << (32 - width);
    const uint32_t glyph_bytes = height * RowBytes;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t c = (uint8_t)s[i];
        if (c < 0x20 || c > 0x7E) {
            continue;  // a blank cell: no ink
        }
        const uint8_t *row = table + (uint32_t)(c - 0x20) * glyph_bytes;
        const uint32_t left = Reversed ? run.left - i * width : run.left + i * width;
        const uint32_t offset = 32 - left % 8;
        uint32_t index = run.first_row + left / 8;
        for (uint32_t r = 0; r < height; r++, row += RowBytes, index += next) {
            uint32_t ink = line_bits<RowBytes>(row);
            // Reversed, the cells past the width leave the word; else they are masked off.
            ink = Reversed ? reverse_bits(ink) << (32 - width) : ink & accepted;
            if (ink == 0) {
                continue;
            }
            const uint64_t window = (uint64_t)ink << offset;
            if (White) {
                paint_word(index, window, GUI_WHITE);
            } else {
                gui_store_word(plane, index, gui_load_word(plane, index) & ~window);
            }
        }
    }
}

template <uint32_t RowBytes, bool Reversed>
void paint_row_run(const RowRun &run, const char *s, uint32_t count, uint16_t fg)
{
    if (fg == GUI_BLACK) {
        paint_row_run<RowBytes, Reversed, false>(run, s, count, BWimage);
    } else if (fg == GUI_RED) {
        paint_row_run<RowBytes, Reversed, false>(run, s, count, RWimage);
    } else {
        paint_row_run<RowBytes, Reversed, true>(run, s, count, NULL);
    }
}

template <bool Reversed>
void paint_row_run(const RowRun &run, const char *s, uint32_t count, uint16_t fg)
{
    switch ((run.width + 7) / 8) {
    case 1: paint_row_run<1, Reversed>(run, s, count, fg); break;
    case 2: paint_row_run<2, Reversed>(run, s, count, fg); break;
    case 3: paint_row_run<3, Reversed>(run, s, count, fg); break;
    default: paint_row_run<4, Reversed>(run, s, count, fg); break;
    }
}

// The text line drawn as a RowRun when it is one; false when it is not, and nothing drawn.
bool draw_row_run(uint16_t x, uint16_t y, const char *s, uint32_t count, const GuiFont *font,
                  uint16_t bg, uint16_t fg)
{
    const GuiMap m = *gui_map();
    const uint32_t width = font->width;
    const uint32_t height = font->height;
    if (m.swap || bg != NO_BACKGROUND || width == 0 || width > kBlitCells || height == 0) {
        return false;
    }
    const uint32_t x_last = (uint32_t)x + count * width - 1;
    const uint32_t y_last = (uint32_t)y + height - 1;
    if (!gui_box_inside(&m, x, x_last, y, y_last)) {
        return false;
    }
    const uint32_t start = gui_column_inside(&m, x);
    const uint32_t end = gui_column_inside(&m, x_last);
    const uint32_t last_byte = (start > end ? start : end) / 8;
    const uint32_t top = gui_row_inside(&m, y) * m.pitch;
    const uint32_t bottom = gui_row_inside(&m, y_last) * m.pitch;
    if (top + last_byte + 8 > GUI_PLANE_BYTES || bottom + last_byte + 8 > GUI_PLANE_BYTES) {
        return false;  // a row's word would reach past the planes
    }
    RowRun run;
    run.table = font->table;
    run.width = width;
    run.height = height;
    run.first_row = top;
    run.next = m.row_step * (int32_t)m.pitch;
    if (m.col_step < 0) {
        run.left = start - (width - 1);  // the glyph's last column leftmost
        paint_row_run<true>(run, s, count, fg);
    } else {
        run.left = start;
        paint_row_run<false>(run, s, count, fg);
    }
    return true;
}

// Cells too large to blit: pixel by pixel, rows first, as the definition goes.
void draw_cells_one_by_one(const GuiMap *m, uint16_t x, uint16_t y, const uint8_t *rows,
                           uint32_t width, uint32_t height, uint32_t row_bytes, uint16_t bg,
                           uint16_t fg)
{
    for (uint32_t r = 0; r < height; r++) {
        const uint8_t *row = rows != NULL ? rows + r * row_bytes : NULL;
        for (uint32_t k = 0; k < width; k++) {
            const uint16_t px = (uint16_t)(x + k);
            const uint16_t py = (uint16_t)(y + r);
            if (row != NULL && (row[k / 8] & (0x80 >> (k % 8))) != 0) {
                gui_plot(m, px, py, fg);
            } else if (bg != NO_BACKGROUND) {
                gui_plot(m, px, py, bg);
            }
        }
    }
}

}  // namespace

void gui_draw_glyph(uint16_t x, uint16_t y, const uint8_t *rows, const GuiFont *font, uint16_t bg,
                    uint16_t fg)
{
    // A copy the compiler can keep in registers: every plane byte written could alias it.
    const GuiMap m = *gui_map();
    if (x > m.max_x || y > m.max_y) {
        return;
    }
    const uint32_t width = font->width;
    const uint32_t height = font->height;
    const uint32_t row_bytes = width / 8 + (width % 8 != 0 ? 1 : 0);
    if (width == 0 || height == 0 || m.columns == 0 || m.rows == 0) {
        return;
    }
    if (width > kBlitCells || height > kBlitCells) {
        draw_cells_one_by_one(&m, x, y, rows, width, height, row_bytes, bg, fg);
        return;
    }

    // The glyph's rows lie along plane rows unless the rotation swaps the axes; then its
    // columns do.
    Side along;
    Side across;
    if (!m.swap) {
        along = cell_side(x, width, m.max_x, m.col_origin, m.col_step, m.columns);
        across = cell_side(y, height, m.max_y, m.row_origin, m.row_step, m.rows);
    } else {
        along = cell_side(y, height, m.max_y, m.col_origin, m.col_step, m.columns);
        across = cell_side(x, width, m.max_x, m.row_origin, m.row_step, m.rows);
    }
    if (along.accepted == 0 || across.accepted == 0) {
        return;
    }
    const Placement place = place_along(along);

    Blit blit;
    blit.pitch = m.pitch;
    blit.byte = place.column / 8;
    blit.offset = 32 - place.column % 8;
    blit.bytes = place.bytes;
    blit.shift = place.shift;
    blit.accepted = place.accepted;
    blit.across = across;
    blit.opaque = bg != NO_BACKGROUND;
    blit.fg_color = fg;
    blit.bg_color = bg;

    const uint8_t *columns =
        m.swap && rows != NULL ? turned_glyph(rows, font, row_bytes, place.reversed) : NULL;
    const bool usual =
        !blit.opaque && across.accepted == ~0u << (32 - across.count) &&
        (uint32_t)across.first * blit.pitch + blit.byte + 8 <= GUI_PLANE_BYTES &&
        (uint32_t)(uint16_t)(across.first + across.step * (int)(across.count - 1)) * blit.pitch +
                blit.byte + 8 <= GUI_PLANE_BYTES;
    if (columns != NULL && usual) {
        const uint32_t index = (uint32_t)across.first * blit.pitch + blit.byte;
        paint_turned(blit, index, columns, height);
        return;
    }

    // Each line across the glyph, its cells in plane order from the left.
    uint32_t lines[kBlitCells + 8];
    if (rows == NULL) {
        memset(lines, 0, sizeof lines);
    } else if (!m.swap) {
        for (uint32_t i = 0; i < across.count; i++) {
            lines[i] = glyph_row(rows, row_bytes, i);
            if (place.reversed) {
                lines[i] = reverse_bits(lines[i]) << (32 - along.count);
            }
        }
    } else if (columns != NULL) {
        turned_lines(columns, width, height, lines);
    } else {
        if (place.reversed) {
            column_lines<true>(rows, row_bytes, height, lines);
        } else {
            column_lines<false>(rows, row_bytes, height, lines);
        }
    }

    if (!usual) {
        for (uint32_t i = 0; i < across.count; i++) paint_cells(blit, i, lines[i]);
        return;
    }
    // The usual glyph: ink only, every line on the plane and a whole word from each line's
    // first byte inside the planes; the lines' rows follow each other.
    const int32_t next = across.step * (int32_t)blit.pitch;
    uint32_t index = (uint32_t)across.first * blit.pitch + blit.byte;
    if (fg == GUI_BLACK) {
        for (uint32_t i = 0; i < across.count; i++, index += next) {
            const uint32_t ink = (lines[i] << blit.shift) & blit.accepted;
            if (ink != 0) {
                const uint64_t window = (uint64_t)ink << blit.offset;
                gui_store_word(BWimage, index, gui_load_word(BWimage, index) & ~window);
            }
        }
    } else if (fg == GUI_RED) {
        for (uint32_t i = 0; i < across.count; i++, index += next) {
            const uint32_t ink = (lines[i] << blit.shift) & blit.accepted;
            if (ink != 0) {
                const uint64_t window = (uint64_t)ink << blit.offset;
                gui_store_word(RWimage, index, gui_load_word(RWimage, index) & ~window);
            }
        }
    } else {
        for (uint32_t i = 0; i < across.count; i++, index += next) {
            const uint32_t ink = (lines[i] << blit.shift) & blit.accepted;
            if (ink != 0) {
                paint_word(index, (uint64_t)ink << blit.offset, fg);
            }
        }
    }
}

void gui_draw_glyph_run(uint16_t x, uint16_t y, const char *s, uint32_t count,
                        const GuiFont *font, uint16_t bg, uint16_t fg)
{
    if (font->table == NULL || draw_turned_run(x, y, s, count, font, bg, fg) ||
        draw_row_run(x, y, s, count, font, bg, fg)) {
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        gui_draw_glyph((uint16_t)(x + i * font->width), y, gui_ascii_rows(font, (uint8_t)s[i]),
                       font, bg, fg);
    }
}
