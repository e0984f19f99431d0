// Text in loaded fonts laid out and drawn: one line, cut to a box with or without an
// ellipsis, aligned, or wrapped into a box; measured without drawing.
#ifndef EPD_TEXT_LAYOUT_H
#define EPD_TEXT_LAYOUT_H

#include <stdint.h>

#include "epd_core.h"
#include "paint_target.h"
#include "epd_loaded_font.h"

namespace epd_text {

// Where the text goes: the canvas's planes and turn, the ink, and the background when
// there is one. No planes: measured only.
struct TextTarget {
    const epd_paint::Target *paint;
    epd_paint::Ink ink;
    bool has_background;
    epd_paint::Ink background;
};

// The box: (x, y) its top-left, where the first line's ascender lies. A width below zero
// is no box (the line runs on, cut by the canvas); a height of zero is one line; above
// zero the text is wrapped into it.
struct TextBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    EpdAlign align;
    bool ellipsis;
};

// Lays the text out in the font (a loaded one, its fallbacks after it) and draws it on the
// target. Fills the result (never null). 0 or a negative EPD_E_... code.
int lay_out(const EpdFont *font, const TextTarget &target, const TextBox &box, const char *text,
            uint32_t length, EpdTextResult *result);

// The advance of one line in pixels, and the box of the pixels it inks from its "la"
// anchor at (0, 0) (width 0 when it inks nothing).
int measure(const EpdFont *font, const char *text, uint32_t length, int32_t *advance,
            EpdRect *ink);

}  // namespace epd_text

#endif
