// Text in the built-in fonts on a core canvas, a cell lying across each corner of the
// canvas in every turn and mirror: what lies on the canvas is drawn, the rest cut. The
// expected pixels come from reading the font's table here, bit by bit.
#include <gtest/gtest.h>

#include <string>

#include "epd_core.h"
#include "font_tables.h"

namespace {

// A glyph as the tables hold it: height rows of (width + 7) / 8 bytes, leftmost bit first.
struct Glyph {
    const char *utf8;
    const uint8_t *table;  // the glyph's first row
    int width, height;
    int font;  // epd_font's height
    bool ink(int column, int row) const
    {
        const int row_bytes = (width + 7) / 8;
        return (table[row * row_bytes + column / 8] >> (7 - column % 8)) & 1;
    }
};

// An ASCII character's glyph in a font's table.
Glyph ascii(const char *c, const uint8_t *table, int width, int height)
{
    return {c, table + (c[0] - 0x20) * height * ((width + 7) / 8), width, height, height};
}

struct Inks {
    EpdColour ink;
    int background;  // EPD_NONE or a colour
};

EpdColour before(int x, int y)
{
    return (x + y) % 2 != 0 ? EPD_BLACK : EPD_WHITE;
}

// The first pixel that differs from the cell drawn at (x, y) over the checkered canvas.
std::string first_difference(const EpdCanvas *canvas, int w, int h, const Glyph &g, int x, int y,
                             Inks inks)
{
    for (int py = 0; py < h; py++) {
        for (int px = 0; px < w; px++) {
            const int k = px - x, r = py - y;
            EpdColour want = before(px, py);
            if (k >= 0 && k < g.width && r >= 0 && r < g.height) {
                if (g.ink(k, r)) want = inks.ink;
                else if (inks.background != EPD_NONE) want = EpdColour(inks.background);
            }
            const int got = epd_canvas_get(canvas, px, py);
            if (got != want) {
                return "(" + std::to_string(px) + ", " + std::to_string(py) + ") is " +
                       std::to_string(got) + ", not " + std::to_string(want);
            }
        }
    }
    return "";
}

TEST(CanvasCells, ACellAcrossACornerDrawsExactlyItsPartOnTheCanvas)
{
    const Glyph glyphs[] = {
        ascii("@", Font20_Table, 14, 20),
        ascii("W", Font8_Table, 5, 8),
        ascii("g", Font24_Table, 17, 24),
        // Latin-1, which has no turned copy of its glyphs: U+00E9.
        {"\xC3\xA9", Font16_Latin1_Table + (0xE9 - 0xA0) * 16 * 2, 11, 16, 16},
    };
    const EpdRotation turns[] = {EPD_PORTRAIT, EPD_LANDSCAPE, EPD_PORTRAIT_FLIPPED,
                                 EPD_LANDSCAPE_FLIPPED};
    const EpdMirror mirrors[] = {EPD_MIRROR_NONE, EPD_MIRROR_LEFT_RIGHT, EPD_MIRROR_BOTH};
    const Inks inks[] = {{EPD_RED, EPD_NONE}, {EPD_BLACK, EPD_WHITE}, {EPD_WHITE, EPD_BLACK}};
    const int w = 37, h = 29;  // odd, so that plane rows end inside a byte
    for (const EpdRotation turn : turns) {
        for (const EpdMirror mirror : mirrors) {
            for (const Glyph &g : glyphs) {
                // Half off the left and top, the right and bottom, and the other two corners.
                const int corners[4][2] = {{-g.width / 2, -g.height / 2},
                                           {w - g.width / 2, h - g.height / 2},
                                           {-g.width / 2, h - g.height / 2},
                                           {w - g.width / 2, -g.height / 2}};
                for (const auto &at : corners) {
                    for (const Inks &in : inks) {
                        EpdCanvas *canvas = nullptr;
                        ASSERT_EQ(epd_canvas_new(w, h, turn, &canvas), EPD_OK);
                        ASSERT_EQ(epd_canvas_set_mirror(canvas, mirror), EPD_OK);
                        for (int py = 0; py < h; py++)
                            for (int px = 0; px < w; px++) epd_canvas_pixel(canvas, px, py, before(px, py));
                        EXPECT_EQ(epd_canvas_text(canvas, at[0], at[1], g.utf8, -1, epd_font(g.font), in.ink,
                                                  in.background),
                                  EPD_OK);
                        EXPECT_EQ(first_difference(canvas, w, h, g, at[0], at[1], in), "")
                            << "'" << g.utf8 << "' of Font" << g.font << " at (" << at[0] << ", " << at[1]
                            << "), turn " << turn << ", mirror " << mirror << ", ink " << in.ink
                            << ", background " << in.background;
                        epd_canvas_free(canvas);
                    }
                }
            }
        }
    }
}

// A line of ASCII cells of one font, the table read here: cell i's glyph is that of text[i]
// (a byte outside 0x20-0x7E is a blank cell).
struct CellLine {
    const char *text;
    const uint8_t *table;
    int width, height;
    bool ink(int column, int row) const
    {
        const uint8_t c = (uint8_t)text[column / width];
        if (c < 0x20 || c > 0x7E) return false;
        return ascii(text + column / width, table, width, height).ink(column % width, row);
    }
};

TEST(CanvasCells, ALineOfCellsIsEachCellsGlyphSideBySideCutAtTheEdges)
{
    const CellLine lines[] = {{"Ag\x01y@W", Font24_Table, 17, 24}, {"Mi\x7Fxq", Font12_Table, 7, 12}};
    const EpdRotation turns[] = {EPD_PORTRAIT, EPD_LANDSCAPE, EPD_PORTRAIT_FLIPPED,
                                 EPD_LANDSCAPE_FLIPPED};
    const EpdMirror mirrors[] = {EPD_MIRROR_NONE, EPD_MIRROR_TOP_BOTTOM, EPD_MIRROR_BOTH};
    const Inks inks[] = {{EPD_RED, EPD_NONE}, {EPD_BLACK, EPD_WHITE}};
    const int w = 61, h = 43;
    for (const EpdRotation turn : turns) {
        for (const EpdMirror mirror : mirrors) {
            for (const CellLine &line : lines) {
                const int span = line.width * (int)std::string(line.text).size();
                // Wholly on the canvas, across its left edge, across its right edge and
                // bottom, and at the planes' last row.
                const int places[4][2] = {{1, 2}, {-line.width - 3, 9}, {w - span + 5, h - line.height + 3}, {w - span, h - line.height}};
                for (const auto &at : places) {
                    for (const Inks &in : inks) {
                        EpdCanvas *canvas = nullptr;
                        ASSERT_EQ(epd_canvas_new(w, h, turn, &canvas), EPD_OK);
                        ASSERT_EQ(epd_canvas_set_mirror(canvas, mirror), EPD_OK);
                        for (int py = 0; py < h; py++)
                            for (int px = 0; px < w; px++) epd_canvas_pixel(canvas, px, py, before(px, py));
                        EXPECT_EQ(epd_canvas_text(canvas, at[0], at[1], line.text, -1, epd_font(line.height),
                                                  in.ink, in.background),
                                  EPD_OK);
                        std::string wrong;
                        for (int py = 0; py < h && wrong.empty(); py++) {
                            for (int px = 0; px < w && wrong.empty(); px++) {
                                const int k = px - at[0], r = py - at[1];
                                EpdColour want = before(px, py);
                                if (k >= 0 && k < span && r >= 0 && r < line.height) {
                                    if (line.ink(k, r)) want = in.ink;
                                    else if (in.background != EPD_NONE) want = EpdColour(in.background);
                                }
                                if (epd_canvas_get(canvas, px, py) != want) {
                                    wrong = "(" + std::to_string(px) + ", " + std::to_string(py) + ")";
                                }
                            }
                        }
                        EXPECT_EQ(wrong, "") << "Font" << line.height << " at (" << at[0] << ", " << at[1]
                                             << "), turn " << turn << ", mirror " << mirror << ", ink "
                                             << in.ink;
                        epd_canvas_free(canvas);
                    }
                }
            }
        }
    }
}

}  // namespace
