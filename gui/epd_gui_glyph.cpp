// One glyph cell blitted from its rows: each line of the cell that lies along a plane row
// is painted with a mask over up to five bytes, whatever the rotation and mirror.
#include "epd_gui_internal.h"

#include <stddef.h>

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
        accepted = reverse_bits(accepted) << (32 - s.count);
        left = (uint16_t)(s.first - (s.count - 1));
    }
    p.shift = (uint32_t)__builtin_clz(accepted);
    p.accepted = accepted << p.shift;
    p.column = (uint16_t)(left + p.shift);
    const uint32_t span = 32 - (uint32_t)__builtin_ctz(p.accepted);
    p.bytes = (p.column % 8 + span + 7) / 8;
    return p;
}

// The cells of `bits` (leftmost at bit 31) painted in `color` into plane row `row` from
// the placement's column on.
void paint_line(uint32_t row, const Placement &p, uint32_t bits, uint16_t color)
{
    const uint64_t window = (uint64_t)bits << (32 - p.column % 8);
    const uint32_t index = row * gui_current_map.pitch + p.column / 8;
    for (uint32_t b = 0; b < p.bytes; b++) {
        const uint8_t mask = (uint8_t)(window >> (56 - 8 * b));
        if (mask != 0) {
            gui_paint_byte(index + b, mask, color);
        }
    }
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

// The glyph's columns as cell bits, row r at bit 31 - r, through 8 x 8 blocks.
void glyph_columns(const uint8_t *rows, uint32_t row_bytes, uint32_t width, uint32_t height,
                   uint32_t columns[kBlitCells])
{
    for (uint32_t k = 0; k < width; k++) {
        columns[k] = 0;
    }
    for (uint32_t r0 = 0; r0 < height; r0 += 8) {
        for (uint32_t b = 0; b < row_bytes; b++) {
            uint64_t block = 0;
            for (uint32_t i = 0; i < 8 && r0 + i < height; i++) {
                block |= (uint64_t)rows[(r0 + i) * row_bytes + b] << (56 - 8 * i);
            }
            if (block == 0) {
                continue;
            }
            block = transpose8(block);
            for (uint32_t j = 0; j < 8 && 8 * b + j < width; j++) {
                columns[8 * b + j] |= (uint32_t)(uint8_t)(block >> (56 - 8 * j)) << (24 - r0);
            }
        }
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
    const GuiMap *m = gui_map();
    if (x > m->max_x || y > m->max_y) {
        return;
    }
    const uint32_t width = font->width;
    const uint32_t height = font->height;
    const uint32_t row_bytes = width / 8 + (width % 8 != 0 ? 1 : 0);
    if (width == 0 || height == 0 || m->columns == 0 || m->rows == 0) {
        return;
    }
    if (width > kBlitCells || height > kBlitCells) {
        draw_cells_one_by_one(m, x, y, rows, width, height, row_bytes, bg, fg);
        return;
    }

    // The glyph's rows lie along plane rows unless the rotation swaps the axes; then its
    // columns do.
    Side along;
    Side across;
    if (!m->swap) {
        along = cell_side(x, width, m->max_x, m->col_origin, m->col_step, m->columns);
        across = cell_side(y, height, m->max_y, m->row_origin, m->row_step, m->rows);
    } else {
        along = cell_side(y, height, m->max_y, m->col_origin, m->col_step, m->columns);
        across = cell_side(x, width, m->max_x, m->row_origin, m->row_step, m->rows);
    }
    if (along.accepted == 0 || across.accepted == 0) {
        return;
    }
    const Placement place = place_along(along);

    uint32_t lines[kBlitCells];
    if (rows == NULL) {
        for (uint32_t i = 0; i < across.count; i++) lines[i] = 0;
    } else if (!m->swap) {
        for (uint32_t i = 0; i < across.count; i++) lines[i] = glyph_row(rows, row_bytes, i);
    } else {
        glyph_columns(rows, row_bytes, width, height, lines);
    }

    for (uint32_t i = 0; i < across.count; i++) {
        if ((across.accepted & cell_bit(i)) == 0) {
            continue;
        }
        uint32_t line = lines[i];
        if (place.reversed) {
            line = reverse_bits(line) << (32 - along.count);
        }
        line <<= place.shift;
        const uint32_t row = (uint16_t)(across.first + across.step * (int)i);
        const uint32_t ink = line & place.accepted;
        if (bg != NO_BACKGROUND) {
            const uint32_t paper = ~line & place.accepted;
            if (paper != 0) paint_line(row, place, paper, bg);
        }
        if (ink != 0) paint_line(row, place, ink, fg);
    }
}
