// Text on the demo's 250 x 122 landscape canvas. Strings, numbers and times are compared
// with their glyphs drawn one by one where they should land, so these tests hold for any
// glyph shapes; only 'A', whose rows the font format fixes, is checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "support/plane_art.h"

using epd_plane_art::Block;
using epd_plane_art::Painted;
using epd_plane_art::Pixels;
using epd_plane_art::ShowsOnly;

namespace {

struct Cell {
    int x, y;
    char c;
};

// The planes after `draw` on a white landscape canvas.
epd_plane_art::Snapshot After(const std::function<void()> &draw)
{
    epd_plane_art::Landscape();
    draw();
    return epd_plane_art::Take();
}

// The planes with each cell's glyph drawn by itself, in order.
epd_plane_art::Snapshot Cells(const std::vector<Cell> &cells, const GuiFont &font, uint16_t bg,
                              uint16_t fg)
{
    return After([&] {
        for (const Cell &c : cells) Gui_Draw_Char((uint16_t)c.x, (uint16_t)c.y, (uint8_t)c.c, &font, bg, fg);
    });
}

std::vector<Cell> Row(int x, int y, int pitch, const std::string &text)
{
    std::vector<Cell> out;
    for (size_t i = 0; i < text.size(); i++) out.push_back({x + int(i) * pitch, y, text[i]});
    return out;
}

const epd_plane_art::Snapshot &Blank()
{
    static const epd_plane_art::Snapshot blank = After([] {});
    return blank;
}

// Font8 'A' as the font format fixes it.
const std::vector<std::string> kFont8A = {".##..", "..#..", ".#.#.", ".###.",
                                          "#...#", "##.##", ".....", "....."};

std::vector<std::string> Recolour(const std::vector<std::string> &rows, char ink, char clear)
{
    std::vector<std::string> out = rows;
    for (std::string &r : out)
        for (char &ch : r) ch = ch == '#' ? ink : clear;
    return out;
}

TEST(GuiText, CharDrawsTheFixedGlyphRows)
{
    epd_plane_art::Landscape();
    Gui_Draw_Char(0, 0, 'A', &Font8, 0xFF, GUI_BLACK);
    EXPECT_TRUE(ShowsOnly(0, 0, kFont8A));

    // Two bytes a row: the row runs on into the second byte, whose spare bits are skipped.
    epd_plane_art::Landscape();
    Gui_Draw_Char(10, 5, 'A', &Font16, 0xFF, GUI_BLACK);
    // clang-format off
    EXPECT_TRUE(ShowsOnly(10, 5, {"...........", "...........", "..######...", "....####...",
                                  "....#..#...", "...##..##..", "...##..##..", "...######..",
                                  "..##....##.", "..##....##.", ".####..####", "...........",
                                  "...........", "...........", "...........", "..........."}));
    // clang-format on

    // On the right edge the cell is cut; one past it, nothing.
    epd_plane_art::Landscape();
    Gui_Draw_Char(247, 0, 'A', &Font8, 0xFF, GUI_BLACK);
    Gui_Draw_Char(251, 20, 'A', &Font8, 0x00, GUI_BLACK);
    Gui_Draw_Char(20, 123, 'A', &Font8, 0x00, GUI_BLACK);
    // Nor from the far end of the coordinate space, where the cell would wrap into view.
    Gui_Draw_Char(65533, 30, 'A', &Font8, 0x00, GUI_BLACK);
    Gui_Draw_Char(30, 65530, 'A', &Font8, 0x00, GUI_BLACK);
    EXPECT_TRUE(ShowsOnly(247, 0, {".##", "..#", ".#.", ".##", "#..", "##.", "...", "..."}));
}

// Over a red cell: only 0xFF keeps the clear pixels as they were; 0x00 makes them black
// (and red, as they were red); 0x1FF is an ordinary code, so white.
TEST(GuiText, BackgroundCodes)
{
    struct Case {
        uint16_t bg;
        char clear;
    };
    const Case cases[] = {{0xFF, 'r'}, {0x00, '*'}, {0x1FF, '.'}, {0x01, '.'}};
    for (const Case &c : cases) {
        SCOPED_TRACE("background " + std::to_string(c.bg));
        epd_plane_art::Landscape();
        Gui_ClearWindows(30, 20, 35, 28, GUI_RED);
        Gui_Draw_Char(30, 20, 'A', &Font8, c.bg, GUI_WHITE);
        EXPECT_TRUE(ShowsOnly(30, 20, Recolour(kFont8A, '.', c.clear)));
    }
}

// No glyph below 0x20 or above 0x7E: the cell is blank, as a space is.
TEST(GuiText, CharactersWithoutGlyphAreBlankCells)
{
    for (int c : {0x00, 0x0A, 0x0D, 0x1F, 0x7F, 0x80, 0xC3, 0xFF}) {
        SCOPED_TRACE("character " + std::to_string(c));
        const auto transparent = After([&] { Gui_Draw_Char(40, 40, (uint8_t)c, &Font24, 0xFF, GUI_BLACK); });
        EXPECT_EQ(transparent, Blank());
        epd_plane_art::Landscape();
        Gui_Draw_Char(40, 40, (uint8_t)c, &Font24, GUI_BLACK, GUI_RED);
        EXPECT_EQ(Painted(), Block(40, 40, 17, 24));
        EXPECT_EQ(epd_plane_art::CanvasPixel(40, 40), '#');
    }

    // In a string a line feed is one of them: no new line, one blank cell.
    const auto drawn = After([] { Gui_Draw_Str(10, 10, "a\nb\rc", &Font12, GUI_BLACK, GUI_WHITE); });
    EXPECT_EQ(drawn, Cells(Row(10, 10, 7, "a b c"), Font12, GUI_BLACK, GUI_WHITE));
}

TEST(GuiText, StringCellPositions)
{
    struct Case {
        const char *name;
        int x, y;
        std::string text;
        std::vector<Cell> cells;
    };
    std::vector<Cell> column;
    for (int k = 1; k <= 9; k++) column.push_back({245, 12 * k, char('A' + k - 1)});
    column.push_back({252, 0, 'J'});
    column.push_back({245, 12, 'K'});
    std::vector<Cell> a_to_h = Row(200, 0, 7, "abcdefg");
    a_to_h.push_back({200, 12, 'h'});
    const std::vector<Case> cases = {
        {"one line", 20, 50, "abcdefg", Row(20, 50, 7, "abcdefg")},
        {"249 + 7 > 250 sends h back to x_start on the next line", 200, 0, "abcdefgh", a_to_h},
        {"a string started at 245 is a column; the tenth cell falls off, the eleventh repeats",
         245, 0, "ABCDEFGHIJK", column},
        {"111 + 12 > 122 before each cell: every other cell", 0, 111, "ab", {{7, 111, 'a'}, {21, 111, 'b'}}},
        {"a cell ending on the right edge stays", 236, 0, "abc", {{236, 0, 'a'}, {243, 0, 'b'}, {236, 12, 'c'}}},
        {"a cell ending on the bottom edge stays", 0, 110, "a", {{0, 110, 'a'}}},
        // x_start far past the canvas: the 16-bit sum brings the second cell into view.
        {"x wraps to 16 bits", 65530, 0, "12", {{65530, 12, '1'}, {1, 12, '2'}}},
        // y + 12 is past the bottom, not 6: each cell goes a cell further right until the
        // line is full, and the next line, at 65530 + 12 in 16 bits, is in view.
        {"y wraps to 16 bits once a line is full", 0, 65530, "abcdefghijklmnopqrst", {{0, 6, 's'}, {7, 6, 't'}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = Cells(c.cells, Font12, 0xFF, GUI_BLACK);
        ASSERT_NE(expected, Blank());
        EXPECT_EQ(After([&] { Gui_Draw_Str((uint16_t)c.x, (uint16_t)c.y, c.text.c_str(), &Font12, 0xFF, GUI_BLACK); }),
                  expected);
    }

    // The visible part of the column's cells: five columns each.
    epd_plane_art::Landscape();
    Gui_Draw_Str(245, 0, "ABCDEFGHIJK", &Font12, GUI_BLACK, GUI_RED);
    EXPECT_EQ(Painted(), Block(245, 12, 5, 108));
}

TEST(GuiText, NumbersDrawTheirDecimalText)
{
    struct Case {
        int32_t n;
        const char *text;
    };
    const Case cases[] = {
        {305, "305"},
        {7, "7"},
        {-42, "-42"},
        {2147483647, "2147483647"},
        {INT32_MIN, "-2147483648"},
        {-1, "-1"},
        {1000000, "1000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto expected = Cells(Row(20, 30, 11, c.text), Font16, 0xFF, GUI_BLACK);
        EXPECT_EQ(After([&] { Gui_Draw_Num(20, 30, c.n, &Font16, 0xFF, GUI_BLACK); }), expected);
    }

    // Zero draws nothing, even with an opaque background.
    EXPECT_EQ(After([] { Gui_Draw_Num(20, 30, 0, &Font16, GUI_BLACK, GUI_BLACK); }), Blank());
    // Past the canvas it draws nothing, though the string would have wrapped into view.
    EXPECT_EQ(After([] { Gui_Draw_Num(65530, 0, 12, &Font12, 0xFF, GUI_BLACK); }), Blank());
    EXPECT_EQ(After([] { Gui_Draw_Num(20, 123, 12, &Font12, 0xFF, GUI_BLACK); }), Blank());
    // A wrapped number is a string like any other.
    EXPECT_EQ(After([] { Gui_Draw_Num(236, 0, 123, &Font12, 0xFF, GUI_BLACK); }),
              Cells({{236, 0, '1'}, {243, 0, '2'}, {236, 12, '3'}}, Font12, 0xFF, GUI_BLACK));
}

TEST(GuiText, TimeGlyphPositions)
{
    struct Case {
        const char *name;
        const GuiFont *font;
        int x;
        GuiTime t;
        uint16_t bg;
        std::vector<int> offsets;
        std::string glyphs;
    };
    const std::vector<int> font20 = {0, 14, 24, 35, 49, 60, 70, 84};
    const std::vector<int> font12 = {0, 7, 11, 17, 24, 30, 35, 42};
    const std::vector<Case> cases = {
        {"Font20", &Font20, 10, {2024, 5, 6, 12, 34, 56}, 0xFF, font20, "12:34:56"},
        // Opaque: each later cell's background covers the earlier ink where cells overlap.
        {"Font20 opaque", &Font20, 10, {0, 0, 0, 12, 34, 56}, GUI_WHITE, font20, "12:34:56"},
        {"Font12", &Font12, 3, {0, 0, 0, 7, 8, 9}, 0xFF, font12, "07:08:09"},
        {"fields of 100 or more", &Font12, 3, {0, 0, 0, 100, 255, 99}, 0xFF, font12, "--:--:99"},
        // No early-out of its own: the 16-bit positions wrap into view.
        {"start past the canvas", &Font12, 65530, {0, 0, 0, 11, 22, 33}, 0xFF, font12, "11:22:33"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cell> cells;
        for (size_t i = 0; i < 8; i++) cells.push_back({(c.x + c.offsets[i]) % 65536, 40, c.glyphs[i]});
        const auto expected = Cells(cells, *c.font, c.bg, GUI_BLACK);
        ASSERT_NE(expected, Blank());
        EXPECT_EQ(After([&] { Gui_draw_time((uint16_t)c.x, 40, &c.t, c.font, c.bg, GUI_BLACK); }), expected);
    }
}

TEST(GuiText, NullInputsDrawNothing)
{
    const GuiFont no_table = {nullptr, 7, 12};
    const GuiTime t = {0, 0, 0, 1, 2, 3};
    const auto drawn = After([&] {
        Gui_Draw_Char(5, 5, 'A', nullptr, GUI_BLACK, GUI_BLACK);
        Gui_Draw_Char(5, 5, 'A', &no_table, GUI_BLACK, GUI_BLACK);
        Gui_Draw_Str(5, 5, nullptr, &Font12, GUI_BLACK, GUI_BLACK);
        Gui_Draw_Str(5, 5, "abc", nullptr, GUI_BLACK, GUI_BLACK);
        Gui_Draw_Str(5, 5, "abc", &no_table, GUI_BLACK, GUI_BLACK);
        Gui_Draw_Num(5, 5, 42, nullptr, GUI_BLACK, GUI_BLACK);
        Gui_draw_time(5, 5, nullptr, &Font12, GUI_BLACK, GUI_BLACK);
        Gui_draw_time(5, 5, &t, nullptr, GUI_BLACK, GUI_BLACK);
    });
    EXPECT_EQ(drawn, Blank());
}

// A copy of a built-in font given a larger cell, or pointed into its table too near the
// end, would read past the table: such a font draws nothing, through every text call. A
// built-in table at its own size, or a smaller cell that fits, still draws.
TEST(GuiText, AFontTooLargeForItsBuiltInTableDrawsNothing)
{
    const GuiFont too_tall = {Font12_Table, 7, 24};
    const GuiFont too_wide = {Font8_Table, 9, 8};
    const GuiFont near_the_end = {Font24_Table + 72 * 90, 17, 24};
    const GuiFont huge = {Font16_Table, 0xFFFF, 0xFFFF};
    for (const GuiFont *font : {&too_tall, &too_wide, &near_the_end, &huge}) {
        SCOPED_TRACE(font->height);
        const auto drawn = After([&] {
            Gui_Draw_Char(5, 5, '~', font, GUI_BLACK, GUI_BLACK);
            Gui_Draw_Str(5, 5, "~~", font, GUI_WHITE, GUI_BLACK);
            Gui_Draw_Num(5, 5, 99, font, GUI_WHITE, GUI_BLACK);
            Gui_Draw_Text(5, 5, "~", 1, font, GUI_WHITE, GUI_BLACK);
        });
        EXPECT_EQ(drawn, Blank());
    }
    const GuiFont fits = {Font12_Table, 7, 6};  // half the cell: the table holds it
    EXPECT_NE(After([&] { Gui_Draw_Str(5, 5, "~~", &fits, GUI_WHITE, GUI_BLACK); }), Blank());
}

}  // namespace
