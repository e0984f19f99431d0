/* Inside the painters: the lines of a bitmap that each run along a plane row, painted as
 * plane words; what the bitmap painter and the text cells' painter share. Not part of the
 * installed interface. */
#ifndef EPD_PAINT_LINES_H
#define EPD_PAINT_LINES_H

#include <stdint.h>

#include "paint_target.h"

namespace epd_paint {

/* Bits a line is painted in at once: with up to 7 before them they fill one plane word. */
constexpr uint32_t kLineBits = 56;

/* Lines of a bitmap that each run along a plane row, all at the same plane columns: line k
 * is n bits (1 <= n <= kLineBits) from bit `from` of the bytes at source + k * source_step
 * (reversed: read from the last bit back), painted on the plane row whose first byte is
 * row_byte + k * row_step, from plane column `left` on. Every bit lies on the canvas. */
struct Lines {
    const uint8_t *source;
    int64_t source_step;
    uint32_t from;
    uint32_t n;
    bool reversed;
    uint32_t count;
    uint32_t row_byte;
    int64_t row_step;
    uint32_t left;
};

/* A painter of lines in one pair of inks, for lines whose bits take `bytes` bytes of their
 * source ((from % 8 + n + 7) / 8), read forwards or reversed as lines.reversed will say:
 * chosen once, then called for any number of bitmaps. */
typedef void (*LinePainter)(const Target &t, const Lines &lines, Ink background);
LinePainter line_painter(const BitInks &inks, uint32_t bytes, bool reversed);

/* Cells side by side, each one glyph of a font's table: byte c of a text is the glyph at
 * glyphs + (c - 0x20) * glyph_bytes for 0x20-0x7E, a blank cell otherwise. The first cell's
 * lines are `first` (its source aside); each next cell's lie cell_row_step plane-row bytes
 * and cell_left_step plane columns on from the last one's. */
struct CellRun {
    const uint8_t *glyphs;
    uint32_t glyph_bytes;
    int64_t line_step; /* from one line of a glyph to the next in its table */
    Lines first;
    int64_t cell_row_step;
    int64_t cell_left_step;
};

/* A painter of cell runs, chosen as line_painter is. */
typedef void (*RunPainter)(const Target &t, const CellRun &run, const char *s, uint32_t count,
                           Ink background);
RunPainter run_painter(const BitInks &inks, uint32_t bytes, bool reversed);

}  // namespace epd_paint

#endif
