/* Text in the built-in fonts' fixed cells: UTF-8 read a code point at a time, each one cell
 * of the font's width (ASCII and, in the built-in fonts, Latin-1; anything else blank), its
 * glyph painted by the bitmap painter, cut at every edge of the canvas; and lines broken at
 * spaces to fit a number of cells. Not part of the installed interface. */
#ifndef EPD_PAINT_CELLS_H
#define EPD_PAINT_CELLS_H

#include <stdint.h>

#include "font_tables.h"
#include "paint_lines.h"
#include "paint_target.h"

namespace epd_paint {

/* What a malformed UTF-8 byte decodes to: a blank cell. */
constexpr uint32_t kNotACharacter = 0xFFFFFFFFu;

/* Decodes the character at the start of s (available > 0 bytes): stores its code point, or
 * kNotACharacter for a malformed byte (overlong, surrogate, cut short, beyond U+10FFFF),
 * and returns the bytes it takes (1 for a malformed byte). */
uint32_t utf8_next(const char *s, uint32_t available, uint32_t *code_point);

/* The bytes of a text: up to length, or to its zero byte if that comes first. */
uint32_t text_bytes(const char *s, uint32_t length);

/* The cells (characters) of s[begin, end). */
uint32_t cells_of(const char *s, uint32_t begin, uint32_t end);

/* The byte after the first `cells` cells of s[begin, end) (end when it has fewer). */
uint32_t after_cells(const char *s, uint32_t begin, uint32_t end, uint32_t cells);

/* The glyph rows of a code point: ASCII from the font's table, Latin-1 from a built-in
 * font's Latin-1 table; null for a blank cell. */
const uint8_t *glyph_rows(const EpdCellFont &font, uint32_t code_point);

struct BuiltInFont;

/* Cells of a line whose rows all lie on the canvas: a cell wholly on it is painted without
 * cutting, its glyph's lines along plane rows (its rows, or on a turned canvas a built-in
 * font's turned columns) set up from the line's, with the painter chosen once. */
struct WholeCells {
    bool usable;
    bool by_rows;
    LinePainter paint;
    RunPainter paint_run;
    Lines lines; /* what every cell's lines share */
};

/* Cells of one font in one pair of inks along a row of the canvas, their tops at y: what is
 * the same for all of them worked out once, then each painted at any x, cut at every edge. */
class CellRow {
public:
    CellRow(const Target &t, int64_t y, const EpdCellFont &font, const BitInks &inks);
    /* The glyph of code_point (a blank cell when it has none) with its top-left at (x, y). */
    void paint(int64_t x, uint32_t code_point) const;
    /* `count` bytes of s as cells from (x, y) on, each byte one ASCII cell (0x20-0x7E; any
     * other byte a blank cell), at x, x + width and so on. */
    void paint_bytes(int64_t x, const char *s, uint32_t count) const;

private:
    const Target *target_;
    int64_t y_;
    EpdCellFont font_;
    BitInks inks_;
    const BuiltInFont *known_;
    WholeCells whole_;
};

/* One cell of the font with its top-left at (x, y): the glyph of code_point (any code point
 * without one is a blank cell), ink and paper as `inks` say. */
void cell(const Target &t, int64_t x, int64_t y, const EpdCellFont &font, uint32_t code_point,
          const BitInks &inks);

/* The cells of s[begin, end) side by side from (x, y), at most max_cells of them. */
void cell_line(const Target &t, int64_t x, int64_t y, const EpdCellFont &font, const char *s,
               uint32_t begin, uint32_t end, uint32_t max_cells, const BitInks &inks);

/* Where a wrapped line ends: s[begin, shown) is what it shows (trailing spaces included),
 * the next line starts at `next` (after the spaces a break leaves), and at_newline says a
 * '\n' ended it. */
struct LineBreak {
    uint32_t shown;
    uint32_t next;
    bool at_newline;
};

/* The line of at most max_cells cells (at least 1) from `begin`: broken at the last space
 * after a word, a word longer than the line at the line's end, or at a '\n'. */
LineBreak break_line(const char *s, uint32_t begin, uint32_t end, uint32_t max_cells);

/* s[begin, end) without the spaces at its end. */
uint32_t trim_trailing_spaces(const char *s, uint32_t begin, uint32_t end);

/* The first byte at or after i that is not a space. */
uint32_t skip_spaces(const char *s, uint32_t i, uint32_t end);

/* The lines of s[0, end) wrapped into lines of max_cells cells, at most max_lines of them,
 * each given to line(begin, shown_end, index) without its trailing spaces; returns the bytes
 * laid out. The spaces where a line was broken belong to no line; after a '\n' they indent. */
template <typename Line>
uint32_t wrap_lines(uint32_t max_cells, uint32_t max_lines, const char *s, uint32_t end,
                    Line line)
{
    if (max_cells == 0) {
        return 0;
    }
    uint32_t i = 0;
    for (uint32_t n = 0; n < max_lines && i < end; n++) {
        const LineBreak br = break_line(s, i, end, max_cells);
        line(i, trim_trailing_spaces(s, i, br.shown), n);
        i = br.at_newline ? br.next : skip_spaces(s, br.next, end);
    }
    return i;
}

}  // namespace epd_paint

#endif
