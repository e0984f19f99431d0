// One glyph cell blitted from its rows: each line of the cell that lies along a plane row
// is painted with a mask over up to five bytes, whatever the rotation and mirror.
#include "epd_gui_glyph_bits.h"

#include <stddef.h>
#include <string.h>

// The five fonts with their glyphs turned, told apart by their table and cell.
static const GuiTurnedFont kTurnedFonts[] = {
    {Font8_Table, 5, 8, Font8_Columns, Font8_Columns_Up},
    {Font12_Table, 7, 12, Font12_Columns, Font12_Columns_Up},
    {Font16_Table, 11, 16, Font16_Columns, Font16_Columns_Up},
    {Font20_Table, 14, 20, Font20_Columns, Font20_Columns_Up},
    {Font24_Table, 17, 24, Font24_Columns, Font24_Columns_Up},
};

const GuiTurnedFont *gui_turned_font(const GuiFont *font)
{
    for (const GuiTurnedFont &t : kTurnedFonts) {
        if (font->table == t.table && font->width == t.width && font->height == t.height) {
            return &t;
        }
    }
    return NULL;
}

bool gui_font_readable(const GuiFont *font)
{
    if (font == NULL || font->table == NULL) {
        return false;
    }
    struct Table {
        const uint8_t *begin;
        size_t size;
    };
    static const Table kBuiltIn[] = {
        {Font8_Table, sizeof Font8_Table},
        {Font12_Table, sizeof Font12_Table},
        {Font16_Table, sizeof Font16_Table},
        {Font20_Table, sizeof Font20_Table},
        {Font24_Table, sizeof Font24_Table},
        {Font8_Latin1_Table, sizeof Font8_Latin1_Table},
        {Font12_Latin1_Table, sizeof Font12_Latin1_Table},
        {Font16_Latin1_Table, sizeof Font16_Latin1_Table},
        {Font20_Latin1_Table, sizeof Font20_Latin1_Table},
        {Font24_Latin1_Table, sizeof Font24_Latin1_Table},
    };
    const uint64_t row_bytes = font->width / 8u + (font->width % 8u != 0 ? 1u : 0u);
    const uint64_t needed = 95u * row_bytes * font->height;
    // Compared as numbers: the table may lie in any object, or in none of these.
    const uintptr_t at = (uintptr_t)font->table;
    for (const Table &t : kBuiltIn) {
        const uintptr_t begin = (uintptr_t)t.begin;
        if (at >= begin && at < begin + t.size) {
            return (uint64_t)(at - begin) + needed <= t.size;
        }
    }
    return true;
}

namespace {

constexpr uint32_t kBlitCells = GUI_BLIT_CELLS;

// A line of cells as a word: cell i at bit 31 - i.
constexpr uint32_t cell_bit(uint32_t i) { return 0x80000000u >> i; }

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
    uint32_t bytes;  // plane bytes the accepted cells touch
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
            accepted = gui_reverse_bits(accepted) << (32 - s.count);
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
void paint_bytes(GuiPlanes planes, uint32_t index, uint32_t bytes, uint64_t window,
                 uint16_t color)
{
    for (uint32_t b = 0; b < bytes; b++) {
        const uint8_t mask = (uint8_t)(window >> (56 - 8 * b));
        if (mask != 0) {
            gui_paint_byte(planes, index + b, mask, color);
        }
    }
}

// What one glyph's lines share: where they land and in which colours.
struct Blit {
    GuiPlanes planes;
    uint32_t pitch;
    uint32_t byte;      // plane byte of the leftmost accepted cell
    uint32_t offset;    // shift from cell bits to a word whose top byte is that byte
    uint32_t bytes;     // plane bytes the accepted cells touch
    uint32_t shift;     // cells before the leftmost accepted one
    uint32_t accepted;  // accepted cells along, the leftmost at bit 31
    Side across;
    bool opaque;  // the clear cells are painted in bg
    uint16_t fg_color;
    uint16_t bg_color;
};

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
    const GuiPlanes planes = blit.planes;
    if (index + 8 > planes.bytes) {
        // Too near the planes' end for a whole word: byte by byte.
        paint_bytes(planes, index, blit.bytes, (uint64_t)paper << blit.offset, blit.bg_color);
        paint_bytes(planes, index, blit.bytes, (uint64_t)ink << blit.offset, blit.fg_color);
        return;
    }
    // A whole word: its bytes beyond the cells are written back as they were.
    if (paper != 0) gui_paint_word(planes, index, (uint64_t)paper << blit.offset, blit.bg_color);
    if (ink != 0) gui_paint_word(planes, index, (uint64_t)ink << blit.offset, blit.fg_color);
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

// The columns of the glyph whose rows these are, when they are a glyph of a built-in font's
// ASCII table in that font's cell; NULL for any other rows, which are turned as they are
// drawn.
const uint8_t *turned_glyph(const uint8_t *rows, const GuiFont *font, uint32_t row_bytes,
                            bool bottom_up)
{
    if (const GuiTurnedFont *found = gui_turned_font(font)) {
        const GuiTurnedFont &t = *found;
        // Compared as numbers: the rows may lie in another table altogether.
        const uintptr_t offset = (uintptr_t)rows - (uintptr_t)t.table;
        const uint32_t glyph_bytes = (uint32_t)t.height * row_bytes;
        if (offset >= GUI_TURNED_GLYPHS * glyph_bytes || offset % glyph_bytes != 0) {
            return NULL;
        }
        const uint32_t column_bytes = ((uint32_t)t.height + 7) / 8;
        return gui_turned_columns(t, bottom_up) + offset / glyph_bytes * t.width * column_bytes;
    }
    return NULL;
}

template <uint32_t ColumnBytes>
void turned_lines(const uint8_t *columns, uint32_t width, uint32_t lines[kBlitCells + 8])
{
    for (uint32_t k = 0; k < width; k++, columns += ColumnBytes) {
        lines[k] = gui_line_bits<ColumnBytes>(columns);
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
    const GuiPlanes planes = blit.planes;
    uint8_t *plane = blit.fg_color == GUI_RED ? planes.red : planes.bw;
    for (uint32_t i = 0; i < blit.across.count; i++, index += next, columns += ColumnBytes) {
        const uint32_t ink = (gui_line_bits<ColumnBytes>(columns) << blit.shift) & blit.accepted;
        if (ink == 0) {
            continue;
        }
        const uint64_t window = (uint64_t)ink << blit.offset;
        if (white) {
            gui_paint_word(planes, index, window, blit.fg_color);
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
            } else if (bg != GUI_NO_BACKGROUND) {
                gui_plot(m, px, py, bg);
            }
        }
    }
}

}  // namespace

void gui_draw_glyph(const GuiMap *surface_map, uint16_t x, uint16_t y, const uint8_t *rows,
                    const GuiFont *font, uint16_t bg, uint16_t fg)
{
    // A copy the compiler can keep in registers: every plane byte written could alias it.
    const GuiMap m = *surface_map;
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
    blit.planes = m.planes;
    blit.pitch = m.pitch;
    blit.byte = place.column / 8;
    blit.offset = 32 - place.column % 8;
    blit.bytes = place.bytes;
    blit.shift = place.shift;
    blit.accepted = place.accepted;
    blit.across = across;
    blit.opaque = bg != GUI_NO_BACKGROUND;
    blit.fg_color = fg;
    blit.bg_color = bg;

    const uint8_t *columns =
        m.swap && rows != NULL ? turned_glyph(rows, font, row_bytes, place.reversed) : NULL;
    const bool usual =
        !blit.opaque && across.accepted == ~0u << (32 - across.count) &&
        (uint32_t)across.first * blit.pitch + blit.byte + 8 <= m.planes.bytes &&
        (uint32_t)(uint16_t)(across.first + across.step * (int)(across.count - 1)) * blit.pitch +
                blit.byte + 8 <=
            m.planes.bytes;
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
                lines[i] = gui_reverse_bits(lines[i]) << (32 - along.count);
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
    const GuiPlanes planes = m.planes;
    if (fg == GUI_BLACK || fg == GUI_RED) {
        uint8_t *const plane = fg == GUI_RED ? planes.red : planes.bw;
        for (uint32_t i = 0; i < across.count; i++, index += next) {
            const uint32_t ink = (lines[i] << blit.shift) & blit.accepted;
            if (ink != 0) {
                const uint64_t window = (uint64_t)ink << blit.offset;
                gui_store_word(plane, index, gui_load_word(plane, index) & ~window);
            }
        }
    } else {
        for (uint32_t i = 0; i < across.count; i++, index += next) {
            const uint32_t ink = (lines[i] << blit.shift) & blit.accepted;
            if (ink != 0) {
                gui_paint_word(planes, index, (uint64_t)ink << blit.offset, fg);
            }
        }
    }
}
