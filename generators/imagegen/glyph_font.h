// The generator's text: glyphs from a TrueType font through FreeType, in two colours' ink.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "drawing.h"

namespace epd_imagegen {

class Font {
public:
    explicit Font(const std::string &path);
    ~Font();
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    struct Glyph {
        int left;  // ink's left edge relative to the pen
        int top;   // ink's top edge relative to the baseline (negative above it)
        int width;
        int height;
        std::vector<bool> ink;
        int advance;
    };

    // Renders one character at a pixel size of `w` across and `h` up, with the strokes
    // thickened by `embolden` pixels.
    Glyph glyph(char c, int w, int h, double embolden = 0.0);

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A line of text: each character's colour from `colour_of(index)`, centred on `cx` (ink
// extent), sitting on `baseline`. Returns the ink's left and right edge.
std::pair<int, int> draw_text(Picture &p, Font &font, const std::string &text, int size,
                              int cx, int baseline, const std::function<Colour(size_t)> &colour_of,
                              int spacing = 0);

// Every character in one colour.
std::function<Colour(size_t)> all(Colour c);

}  // namespace epd_imagegen
