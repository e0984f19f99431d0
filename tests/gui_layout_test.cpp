// UTF-8 text, its width, alignment in a box and word wrap, on the demo's 250 x 122 landscape
// canvas. Laid-out text is compared with the same characters drawn one line at a time where
// they should land, so the tests hold for any glyph shapes; the Latin-1 glyphs are checked
// against their table bit by bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "support/plane_art.h"

namespace {

epd_plane_art::Snapshot After(const std::function<void()> &draw)
{
    epd_plane_art::Landscape();
    draw();
    return epd_plane_art::Take();
}

// One line of text drawn unaligned at (x, y): the oracle for laid-out lines.
struct Line {
    int x, y;
    std::string text;
};

epd_plane_art::Snapshot Lines(const std::vector<Line> &lines, const GuiFont &font)
{
    return After([&] {
        for (const Line &l : lines)
            Gui_Draw_Text((uint16_t)l.x, (uint16_t)l.y, l.text.c_str(), GUI_TEXT_ALL, &font,
                          GUI_RED, GUI_BLACK);
    });
}

TEST(TextUtf8, EachCharacterIsOneCellAndEachMalformedByteOneMore)
{
    const struct {
        const char *name;
        std::string text;
        uint32_t cells;
    } cases[] = {
        {"ascii", "abc", 3},
        {"latin-1 letters", "\xC3\xA9t\xC3\xA9", 3},  // été
        {"euro sign, three bytes", "\xE2\x82\xAC", 1},
        {"four bytes", "\xF0\x9F\x98\x80", 1},
        {"lone continuation byte", "a\x80"
                                   "b",
         3},
        {"overlong slash", "\xC0\xAF", 2},
        {"surrogate", "\xED\xA0\x80", 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"cut short at the end", "a\xE2\x82", 3},
        {"lead byte before ascii", "\xC3"
                                   "a",
         2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Gui_Text_Cells(c.text.data(), (uint32_t)c.text.size()), c.cells) << c.name;
    }
    EXPECT_EQ(Gui_Text_Width("\xC2\xB0"
                             "C",
                             GUI_TEXT_ALL, &Font16),
              2u * 11u);  // °C
}

TEST(TextUtf8, StopsAtTheLengthGivenOrAtAZeroByte)
{
    EXPECT_EQ(Gui_Text_Cells("abcdef", 2), 2u);
    EXPECT_EQ(Gui_Text_Cells("ab\0cd", 5), 2u);
    // A sequence cut by the length is malformed, and nothing beyond the length is read.
    EXPECT_EQ(Gui_Text_Cells("\xC3\xA9", 1), 1u);
    EXPECT_EQ(After([] { Gui_Draw_Text(10, 10, "abcdef", 3, &Font12, GUI_RED, GUI_BLACK); }),
              Lines({{10, 10, "abc"}}, Font12));
}

TEST(TextUtf8, LatinOneLettersDrawTheirGlyphFromTheLatinOneTableOfEveryFont)
{
    const struct {
        const GuiFont &font;
        const uint8_t *latin1;
    } fonts[] = {{Font8, Font8_Latin1_Table}, {Font12, Font12_Latin1_Table}, {Font16, Font16_Latin1_Table}, {Font20, Font20_Latin1_Table}, {Font24, Font24_Latin1_Table}};
    for (const auto &f : fonts) {
        SCOPED_TRACE(f.font.height);
        for (uint32_t code : {0xB0u, 0xE9u, 0xFFu}) {  // ° é ÿ
            const char text[] = {(char)(0xC0 | (code >> 6)), (char)(0x80 | (code & 0x3F)), 0};
            After([&] { Gui_Draw_Text(3, 2, text, GUI_TEXT_ALL, &f.font, GUI_WHITE, GUI_BLACK); });
            const uint32_t rb = (f.font.width + 7u) / 8u;
            const uint8_t *glyph = f.latin1 + (code - 0xA0) * rb * f.font.height;
            int differing = 0;
            for (int y = 0; y < f.font.height; y++)
                for (int x = 0; x < f.font.width; x++) {
                    const bool ink = glyph[y * rb + x / 8] & (0x80 >> (x % 8));
                    differing += epd_plane_art::CanvasPixel(3 + x, 2 + y) != (ink ? '#' : '.');
                }
            EXPECT_EQ(differing, 0) << "U+00" << std::hex << code;
        }
    }
}

TEST(TextUtf8, CharactersWithoutAGlyphAreBlankCells)
{
    // The euro sign and a malformed byte each take a cell: 'b' lands three cells on, and the
    // blank cells are painted in the background colour when there is one.
    EXPECT_EQ(After([] { Gui_Draw_Text(0, 0, "a\xE2\x82\xAC\x80"
                                             "b",
                                       GUI_TEXT_ALL, &Font12,
                                       GUI_RED, GUI_BLACK); }),
              Lines({{0, 0, "a"}, {21, 0, "b"}}, Font12));
    After([] { Gui_Draw_Text(0, 0, "\xE2\x82\xAC", GUI_TEXT_ALL, &Font12, GUI_BLACK, GUI_WHITE); });
    EXPECT_EQ(epd_plane_art::Painted(), epd_plane_art::Block(0, 0, 7, 12));
}

TEST(TextUtf8, ALineIsNeverWrappedNorDrawnRoundPastTheCanvasEdge)
{
    // 40 cells of Font12 run past the 250-pixel edge: cut there, not wrapped to a new line.
    const std::string long_line(40, 'x');
    EXPECT_EQ(After([&] { Gui_Draw_Text(200, 0, long_line.c_str(), GUI_TEXT_ALL, &Font12,
                                        GUI_RED, GUI_BLACK); }),
              After([] { for (int x = 200; x < 250; x += 7) Gui_Draw_Char((uint16_t)x, 0, 'x', &Font12, GUI_RED, GUI_BLACK); }));
    // Started far off the canvas, no cell comes back round through 16-bit wrap.
    const std::string many(2000, 'x');
    EXPECT_EQ(After([&] { Gui_Draw_Text(65000, 0, many.c_str(), GUI_TEXT_ALL, &Font12,
                                        GUI_RED, GUI_BLACK); }),
              Lines({}, Font12));
}

TEST(TextAligned, LeftCentreAndRightInTheBox)
{
    // "abc" in Font12 is 21 pixels; the box runs from 10 over 100 pixels.
    const struct {
        uint32_t align;
        int x;
    } cases[] = {{GUI_ALIGN_LEFT, 10}, {GUI_ALIGN_CENTRE, 10 + 39}, {GUI_ALIGN_RIGHT, 10 + 79}};
    for (const auto &c : cases) {
        EXPECT_EQ(After([&] { Gui_Draw_Text_Aligned(10, 5, 100, "abc", GUI_TEXT_ALL, &Font12,
                                                    c.align, GUI_RED, GUI_BLACK); }),
                  Lines({{c.x, 5, "abc"}}, Font12))
            << "align " << c.align;
    }
    // Latin-1 letters count one cell each: "°C" right-aligned ends at the box's edge.
    EXPECT_EQ(After([] { Gui_Draw_Text_Aligned(0, 0, 50, "\xC2\xB0"
                                                         "C",
                                               GUI_TEXT_ALL, &Font12,
                                               GUI_ALIGN_RIGHT, GUI_RED, GUI_BLACK); }),
              Lines({{36, 0, "\xC2\xB0"
                             "C"}},
                    Font12));
}

TEST(TextAligned, TextWiderThanTheBoxIsCutToWholeCellsAtItsRight)
{
    // 30 pixels hold four 7-pixel cells; nothing is drawn outside the box.
    for (uint32_t align : {GUI_ALIGN_LEFT, GUI_ALIGN_CENTRE, GUI_ALIGN_RIGHT}) {
        EXPECT_EQ(After([&] { Gui_Draw_Text_Aligned(20, 0, 30, "abcdefgh", GUI_TEXT_ALL, &Font12,
                                                    align, GUI_RED, GUI_BLACK); }),
                  Lines({{20, 0, "abcd"}}, Font12))
            << "align " << align;
    }
}

TEST(TextWrapped, BreaksAtSpacesAlignsEachLineAndReportsWhatFitted)
{
    // Font12 cells are 7 x 12: a 70-pixel box holds 10 cells a line.
    const struct {
        const char *name;
        std::string text;
        uint16_t height;
        uint32_t align;
        std::vector<Line> lines;  // relative to the box at (5, 3)
        size_t laid_out;          // bytes of the text
    } cases[] = {
        {"words", "the quick brown fox", 60, GUI_ALIGN_LEFT, {{0, 0, "the quick"}, {0, 12, "brown fox"}}, 19},
        {"spaces at a break are dropped", "the quick   brown", 60, GUI_ALIGN_LEFT, {{0, 0, "the quick"}, {0, 12, "brown"}}, 17},
        {"a word longer than the line", "abcdefghijklmn op", 60, GUI_ALIGN_LEFT, {{0, 0, "abcdefghij"}, {0, 12, "klmn op"}}, 17},
        {"newline, indent kept", "one\n  two", 60, GUI_ALIGN_LEFT, {{0, 0, "one"}, {0, 12, "  two"}}, 9},
        {"centred", "the quick brown fox", 60, GUI_ALIGN_CENTRE, {{3, 0, "the quick"}, {3, 12, "brown fox"}}, 19},
        {"right, trailing spaces trimmed", "ab   \ncd", 60, GUI_ALIGN_RIGHT, {{56, 0, "ab"}, {56, 12, "cd"}}, 8},
        {"box full after two lines", "one two three four five six", 24, GUI_ALIGN_LEFT, {{0, 0, "one two"}, {0, 12, "three four"}}, 19},
        {"latin-1 counts cells, not bytes", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich", 60, GUI_ALIGN_LEFT, {{0, 0, "\xC3\xA9t\xC3\xA9 \xC3\xA0"}, {0, 12, "Z\xC3\xBCrich"}}, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t laid_out = 0;
        const epd_plane_art::Snapshot wrapped = After([&] {
            laid_out = Gui_Draw_Text_Wrapped(5, 3, 70, c.height, c.text.data(),
                                             (uint32_t)c.text.size(), &Font12, c.align, GUI_RED,
                                             GUI_BLACK);
        });
        std::vector<Line> expected;
        for (const Line &l : c.lines) expected.push_back({5 + l.x, 3 + l.y, l.text});
        EXPECT_EQ(wrapped, Lines(expected, Font12));
        EXPECT_EQ(laid_out, c.laid_out);
    }
}

TEST(TextWrapped, ABoxTooSmallForOneCellLaysOutNothing)
{
    epd_plane_art::Landscape();
    EXPECT_EQ(Gui_Draw_Text_Wrapped(0, 0, 6, 100, "abc", GUI_TEXT_ALL, &Font12, GUI_ALIGN_LEFT,
                                    GUI_RED, GUI_BLACK),
              0u);
    EXPECT_EQ(Gui_Draw_Text_Wrapped(0, 0, 100, 11, "abc", GUI_TEXT_ALL, &Font12, GUI_ALIGN_LEFT,
                                    GUI_RED, GUI_BLACK),
              0u);
    EXPECT_EQ(epd_plane_art::Painted(), epd_plane_art::Pixels{});
}

}  // namespace
