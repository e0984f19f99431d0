// Text lines: the cells of a string that no wrap rule moves, painted in one go when they
// all lie inside the planes without a background, as one run of glyph columns or of glyph
// rows; any other line goes cell by cell through gui_draw_glyph.
#include "epd_gui_glyph_bits.h"

#include <stddef.h>

namespace {

// A line's ink, cell bits from bit 31, painted into the plane word from byte `index` on, its
// first cell `32 - offset` bits into the word: cleared in `plane` (black or red), or set in
// both planes for white.
template <bool White>
__attribute__((always_inline)) inline void paint_ink(GuiPlanes planes, uint8_t *plane,
                                                     uint32_t index, uint32_t ink, uint32_t offset)
{
    if (ink == 0) {
        return;
    }
    const uint64_t window = (uint64_t)ink << offset;
    if (White) {
        gui_paint_word(planes, index, window, GUI_WHITE);
    } else {
        gui_store_word(plane, index, gui_load_word(plane, index) & ~window);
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
                      GuiPlanes planes, uint8_t *plane)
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
            paint_ink<White>(planes, plane, index, gui_line_bits<ColumnBytes>(column) & accepted,
                             offset);
        }
    }
}

template <uint32_t ColumnBytes>
void paint_turned_run(const TurnedRun &run, const char *s, uint32_t count, uint32_t width,
                      GuiPlanes planes, uint16_t fg)
{
    if (fg == GUI_BLACK) {
        paint_turned_run<ColumnBytes, false>(run, s, count, width, planes, planes.bw);
    } else if (fg == GUI_RED) {
        paint_turned_run<ColumnBytes, false>(run, s, count, width, planes, planes.red);
    } else {
        paint_turned_run<ColumnBytes, true>(run, s, count, width, planes, NULL);
    }
}

// The text line drawn as a TurnedRun when it is one; false when it is not, and nothing drawn.
bool draw_turned_run(const GuiMap &m, uint16_t x, uint16_t y, const char *s, uint32_t count,
                     const GuiFont *font, uint16_t bg, uint16_t fg)
{
    const GuiTurnedFont *turned = m.swap && bg == GUI_NO_BACKGROUND ? gui_turned_font(font) : NULL;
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
    if (first_row * m.pitch + byte + 8 > m.planes.bytes ||
        last_row * m.pitch + byte + 8 > m.planes.bytes) {
        return false;  // a column's word would reach past the planes
    }
    TurnedRun run;
    run.glyphs = gui_turned_columns(*turned, m.col_step < 0);
    run.index = first_row * m.pitch + byte;
    run.next = m.row_step * (int32_t)m.pitch;
    run.offset = 32 - left % 8;
    run.accepted = ~0u << (32 - height);
    switch ((height + 7) / 8) {
    case 1: paint_turned_run<1>(run, s, count, width, m.planes, fg); break;
    case 2: paint_turned_run<2>(run, s, count, width, m.planes, fg); break;
    default: paint_turned_run<3>(run, s, count, width, m.planes, fg); break;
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
    uint32_t first_row;  // first byte of the plane row of the glyphs' top row
    int32_t next;        // from one glyph row's plane row to the next
    uint32_t left;       // plane column of glyph 0's leftmost pixel on the plane
};

template <uint32_t RowBytes, bool Reversed, bool White>
void paint_row_run(const RowRun &run, const char *s, uint32_t count, GuiPlanes planes,
                   uint8_t *plane)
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
            const uint32_t bits = gui_line_bits<RowBytes>(row);
            // Reversed, the cells past the width leave the word; else they are masked off.
            paint_ink<White>(planes, plane, index,
                             Reversed ? gui_reverse_bits(bits) << (32 - width) : bits & accepted,
                             offset);
        }
    }
}

template <uint32_t RowBytes, bool Reversed>
void paint_row_run(const RowRun &run, const char *s, uint32_t count, GuiPlanes planes,
                   uint16_t fg)
{
    if (fg == GUI_BLACK) {
        paint_row_run<RowBytes, Reversed, false>(run, s, count, planes, planes.bw);
    } else if (fg == GUI_RED) {
        paint_row_run<RowBytes, Reversed, false>(run, s, count, planes, planes.red);
    } else {
        paint_row_run<RowBytes, Reversed, true>(run, s, count, planes, NULL);
    }
}

template <bool Reversed>
void paint_row_run(const RowRun &run, const char *s, uint32_t count, GuiPlanes planes,
                   uint16_t fg)
{
    switch ((run.width + 7) / 8) {
    case 1: paint_row_run<1, Reversed>(run, s, count, planes, fg); break;
    case 2: paint_row_run<2, Reversed>(run, s, count, planes, fg); break;
    case 3: paint_row_run<3, Reversed>(run, s, count, planes, fg); break;
    default: paint_row_run<4, Reversed>(run, s, count, planes, fg); break;
    }
}

// The text line drawn as a RowRun when it is one; false when it is not, and nothing drawn.
bool draw_row_run(const GuiMap &m, uint16_t x, uint16_t y, const char *s, uint32_t count,
                  const GuiFont *font, uint16_t bg, uint16_t fg)
{
    const uint32_t width = font->width;
    const uint32_t height = font->height;
    if (m.swap || bg != GUI_NO_BACKGROUND || width == 0 || width > GUI_BLIT_CELLS || height == 0) {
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
    if (top + last_byte + 8 > m.planes.bytes || bottom + last_byte + 8 > m.planes.bytes) {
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
        paint_row_run<true>(run, s, count, m.planes, fg);
    } else {
        run.left = start;
        paint_row_run<false>(run, s, count, m.planes, fg);
    }
    return true;
}

}  // namespace

void gui_draw_glyph_run(const GuiMap *surface_map, uint16_t x, uint16_t y, const char *s,
                        uint32_t count, const GuiFont *font, uint16_t bg, uint16_t fg)
{
    // A copy the compiler can keep in registers: every plane byte written could alias it.
    const GuiMap m = *surface_map;
    if (font->table == NULL || draw_turned_run(m, x, y, s, count, font, bg, fg) ||
        draw_row_run(m, x, y, s, count, font, bg, fg)) {
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        gui_draw_glyph(&m, (uint16_t)(x + i * font->width), y,
                       gui_ascii_rows(font, (uint8_t)s[i]), font, bg, fg);
    }
}
