/*
 * Renders characters through FreeType into on/off ink and sets lines of text from them. Font owns
 * the library and face handles for its lifetime; glyph copies each result out of the face's single
 * slot, which the next load overwrites. draw_text therefore can gather all its glyphs first,
 * measure them, and only then paint.
 */
#include "glyph_font.h"

#include <algorithm>
#include <cmath>

#include FT_OUTLINE_H

namespace epd_imagegen {

Font::Font(const std::string &path)
{
    if (FT_Init_FreeType(&library_) != 0) {
        throw Failure("cannot start FreeType");
    }
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
        // The destructor doesn't run when the constructor throws, so the library is released here.
        FT_Done_FreeType(library_);
        throw Failure("cannot load the font " + path);
    }
}
Font::~Font()
{
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

Font::Glyph Font::glyph(char c, int w, int h, double embolden)
{
    // FT_LOAD_NO_BITMAP keeps embedded bitmaps out, as emboldening works on an outline. The
    // unsigned cast keeps characters above 127 from turning into huge codes.
    if (FT_Set_Pixel_Sizes(face_, FT_UInt(w), FT_UInt(h)) != 0 ||
        FT_Load_Char(face_, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_NO_BITMAP) != 0) {
        throw Failure(std::string("cannot load the glyph '") + c + "'");
    }
    FT_GlyphSlot slot = face_->glyph;
    if (embolden > 0.0) {
        // Outline units are 1/64 pixel: 0.8 becomes 51.
        FT_Outline_Embolden(&slot->outline, FT_Pos(std::lround(embolden * 64.0)));
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        throw Failure(std::string("cannot render the glyph '") + c + "'");
    }
    const FT_Bitmap &bm = slot->bitmap;
    Glyph g;
    g.left = slot->bitmap_left;
    // FreeType counts bitmap_top upwards, pictures count y downwards.
    g.top = -slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.advance = int(std::lround(slot->advance.x / 64.0 + embolden));
    g.ink.resize(size_t(g.width) * g.height);
    for (int y = 0; y < g.height; y++) {
        for (int x = 0; x < g.width; x++) {
            // Grey coverage of about half or more becomes ink.
            g.ink[size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x] >= 128;
        }
    }
    return g;
}

// A line of text: each character's colour from `colour_of(index)`, centred on `cx` (ink
// extent), sitting on `baseline`. Returns the ink's left and right edge.
std::pair<int, int> draw_text(Picture &p, Font &font, const std::string &text, int size,
                              int cx, int baseline, const std::function<Colour(size_t)> &colour_of,
                              int spacing)
{
    std::vector<Font::Glyph> glyphs;
    std::vector<int> pens;
    int pen = 0;
    int ink_left = 1 << 20;
    int ink_right = -(1 << 20);
    for (char c : text) {
        glyphs.push_back(font.glyph(c, size, size));
        const Font::Glyph &g = glyphs.back();
        pens.push_back(pen);
        if (g.width > 0) {
            ink_left = std::min(ink_left, pen + g.left);
            ink_right = std::max(ink_right, pen + g.left + g.width);
        }
        pen += g.advance + spacing;
    }
    // Ink from 1 to 101 with cx = 125 gives origin 74, so it spans 75 to 175, the right edge being
    // one past the last column. Text without ink leaves the start values, which cancel out here,
    // and the returned left edge is then greater than the right.
    const int origin = cx - (ink_left + ink_right) / 2;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Font::Glyph &g = glyphs[i];
        const Colour c = colour_of(i);
        for (int y = 0; y < g.height; y++) {
            for (int x = 0; x < g.width; x++) {
                if (g.ink[size_t(y) * g.width + x]) {
                    set(p, origin + pens[i] + g.left + x, baseline + g.top + y, c);
                }
            }
        }
    }
    return {origin + ink_left, origin + ink_right};
}

std::function<Colour(size_t)> all(Colour c)
{
    return [c](size_t) { return c; };
}

}  // namespace epd_imagegen
