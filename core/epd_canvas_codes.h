/* What the canvas calls check their arguments with: coordinates in range, and colours as the
 * painters' inks. Not part of the installed interface. */
#ifndef EPD_CANVAS_CODES_H
#define EPD_CANVAS_CODES_H

#include <stdint.h>

#include "epd_core.h"
#include "paint_target.h"

namespace epd_codes {

constexpr int32_t kLeast = -32768;
constexpr int32_t kMost = 32767;
// Thicker than any canvas: a larger one is a mistake, and its square's side must not wrap.
constexpr uint32_t kThickest = EPD_CANVAS_MAX_SIDE;

inline bool coordinate(int32_t v)
{
    // In unsigned arithmetic: v - kLeast overflows an int32_t for v near its largest.
    return (uint32_t)v - (uint32_t)kLeast <= (uint32_t)(kMost - kLeast);
}

inline bool coordinates(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return coordinate(a) && coordinate(b) && coordinate(c) && coordinate(d);
}

// The painters' ink of a colour; false for a value that is no colour.
inline bool colour_ink(int colour, epd_paint::Ink *ink)
{
    static const epd_paint::Ink kInks[] = {epd_paint::Ink::Black, epd_paint::Ink::White,
                                           epd_paint::Ink::Red};  // by EpdColour
    if ((unsigned)colour > EPD_RED) {
        return false;
    }
    *ink = kInks[colour];
    return true;
}

// A text's inks: the set bits in `ink`, the blank ones in `background` or left (EPD_NONE).
// Red is no background: the classic calls read it as none, so it is refused rather than
// read one way here and the other there.
inline bool text_inks(int ink, int background, epd_paint::BitInks *inks)
{
    inks->opaque = background != EPD_NONE;
    inks->background = epd_paint::Ink::White;
    return colour_ink(ink, &inks->ink) &&
           (!inks->opaque || (background != EPD_RED && colour_ink(background, &inks->background)));
}

}  // namespace epd_codes

#endif
