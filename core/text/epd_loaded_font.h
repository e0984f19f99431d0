// A font from a file as the core holds it: its face, the font its missing characters are
// taken from, and the working memory its lines are laid out in (grown to the longest line
// seen, then reused: a line no longer than one before allocates nothing).
#ifndef EPD_TEXT_LOADED_FONT_H
#define EPD_TEXT_LOADED_FONT_H

#include "epd_core.h"
#include "epd_font_face.h"
#include "epd_scratch.h"
#include "epd_shaper.h"

namespace epd_text {

struct LoadedFont {
    FontFace *face = nullptr;
    const EpdFont *fallback = nullptr;
    Shaper shaper;
    Scratch<uint32_t> points;      // the text decoded
    Scratch<uint32_t> offsets;     // the byte each code point starts at
    Scratch<uint32_t> cut_points;  // a cut line with its ellipsis
    Scratch<uint32_t> cut_offsets;
    Scratch<int64_t> advances;  // a stretch of a paragraph: the advance before each point

    ~LoadedFont() { delete face; }
};

}  // namespace epd_text

#endif
