/* What the canvas calls check their arguments with: coordinates in range, and colours as the
 * painters' codes. Not part of the installed interface. */
#ifndef EPD_CANVAS_CODES_H
#define EPD_CANVAS_CODES_H

#include <stdint.h>

#include "epd_core.h"
#include "paint_types.h"

namespace epd_codes {

constexpr int32_t kLeast = -32768;
constexpr int32_t kMost = 32767;
// Thicker than any canvas: a larger one is a mistake, and its square's side must not wrap.
constexpr uint32_t kThickest = EPD_CANVAS_MAX_SIDE;
constexpr uint16_t kNoBackground = 0xFF;

inline bool coordinate(int32_t v)
{
    // In unsigned arithmetic: v - kLeast overflows an int32_t for v near its largest.
    return (uint32_t)v - (uint32_t)kLeast <= (uint32_t)(kMost - kLeast);
}

inline bool coordinates(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return coordinate(a) && coordinate(b) && coordinate(c) && coordinate(d);
}

// The painters' colour code; false for a value that is no colour.
inline bool colour_code(int colour, uint16_t *code)
{
    static const uint16_t kCodes[] = {GUI_BLACK, GUI_WHITE, GUI_RED};  // by EpdColour
    if ((unsigned)colour > EPD_RED) {
        return false;
    }
    *code = kCodes[colour];
    return true;
}

// A text background; red cannot be one (the painters read its code as "none").
inline bool background_code(int background, uint16_t *code)
{
    if (background == EPD_NONE) {
        *code = kNoBackground;
        return true;
    }
    return background != EPD_RED && colour_code(background, code);
}

// The painters take coordinates modulo 65536: one below zero is far off the canvas.
inline uint16_t wrapped(int32_t v)
{
    return (uint16_t)v;
}

}  // namespace epd_codes

#endif
