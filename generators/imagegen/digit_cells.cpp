/*
 * Turns a font glyph, or two drawn dots, into a clock cell's picture, and packs such a picture
 * into one bit per pixel. Glyphs are placed by the box of their ink, so the font's own side
 * margins don't shift them.
 */
#include "digit_cells.h"

#include <algorithm>

namespace epd_imagegen {

namespace {

// The ink of `g`, its bounding box centred in a width x height cell.
Picture centred(const Font::Glyph &g, int width, int height)
{
    Picture p = blank(width, height);
    int x0 = g.width, x1 = -1, y0 = g.height, y1 = -1;
    for (int y = 0; y < g.height; y++) {
        for (int x = 0; x < g.width; x++) {
            if (g.ink[size_t(y) * g.width + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // Without ink x1 is still -1: there is no box to centre, and the cell stays white.
    if (x1 < 0) {
        return p;
    }
    const int w = x1 - x0 + 1;
    const int h = y1 - y0 + 1;
    if (w > width || h > height) {
        throw Failure("a digit does not fit its cell");
    }
    // With x0 = 2 and w = 20 in a cell 32 wide, ox is 4 and ink column 2 lands on 6. An odd spare
    // pixel goes to the right or bottom.
    const int ox = (width - w) / 2 - x0;
    const int oy = (height - h) / 2 - y0;
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (g.ink[size_t(y) * g.width + x]) {
                set(p, x + ox, y + oy, Colour::Black);
            }
        }
    }
    return p;
}

}  // namespace

Picture digit(Font &font, char c, const DigitStyle &style, int height)
{
    return centred(font.glyph(c, style.size_x, style.size_y, style.embolden), 32, height);
}

Picture colon()
{
    Picture p = blank(32, 64);
    fill(p, circle(16, 19, 5.5), Colour::Black);
    fill(p, circle(16, 45, 5.5), Colour::Black);
    return p;
}

std::vector<uint8_t> pack_cell(const Picture &p)
{
    const int row_bytes = (p.height + 7) / 8;
    std::vector<uint8_t> out(size_t(p.width) * row_bytes, 0xFF);
    for (int x = 0; x < p.width; x++) {
        for (int y = 0; y < p.height; y++) {
            if (p.at(x, y) == Colour::Black) {
                // Bits start as 1 for white and black clears its own: y = 10 clears 0x20 in the
                // column's second byte.
                out[size_t(x) * row_bytes + y / 8] &= uint8_t(~(0x80 >> (y % 8)));
            }
        }
    }
    return out;
}

}  // namespace epd_imagegen
