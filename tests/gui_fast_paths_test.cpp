// The paint library's byte runs, word masks and glyph blits against the per-pixel
// definition (support/paint_reference.h): many random calls in every rotation and mirror,
// on the panel's canvas and on small and odd geometries, each compared plane for plane.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "fonts.h"
#include "support/paint_reference.h"

namespace {

struct Geometry {
    const char *name;
    uint16_t width, height, rotate;
    int set_rotate;  // Gui_SetRotate after Image_Init, -1 for none
};

// A font of any cell size with random glyph rows, for the sizes the five fonts lack.
struct RandomFont {
    std::vector<uint8_t> table;
    GuiFont font;
    RandomFont(uint16_t width, uint16_t height, std::mt19937 &random)
    {
        const size_t row_bytes = width / 8 + (width % 8 != 0 ? 1 : 0);
        table.resize(95 * height * row_bytes);
        for (uint8_t &b : table) b = (uint8_t)random();
        font = GuiFont{table.data(), width, height};
    }
};

class Caller {
public:
    Caller(std::mt19937 &random, const std::vector<const GuiFont *> &fonts) : random_(random), fonts_(fonts) {}

    // One random call on the library and on the reference; what it was, for a failure.
    std::string call(epd_paint_reference::Canvas &ref)
    {
        std::ostringstream what;
        switch (pick(8)) {
        case 0: {
            const uint16_t x = coord(true), y = coord(false), c = colour();
            what << "Gui_SetPixel(" << x << ", " << y << ", " << c << ")";
            Gui_SetPixel(x, y, c);
            ref.set_pixel(x, y, c);
            break;
        }
        case 1: {
            const uint16_t x0 = coord(true), y0 = coord(false), x1 = coord(true), y1 = coord(false), c = colour();
            what << "Gui_ClearWindows(" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << ", " << c << ")";
            Gui_ClearWindows(x0, y0, x1, y1, c);
            ref.clear_windows(x0, y0, x1, y1, c);
            break;
        }
        case 2: {
            const uint16_t x = coord(true), y = coord(false), c = colour();
            const uint32_t s = size(true), st = code();
            what << "Gui_Draw_Point(" << x << ", " << y << ", " << c << ", " << s << ", " << st << ")";
            Gui_Draw_Point(x, y, c, s, st);
            ref.point(x, y, c, s, st);
            break;
        }
        case 3: {
            const uint16_t x0 = coord(true), y0 = coord(false), c = colour();
            // Mostly along an axis, where the fast path paints one band.
            const int axis = pick(3);
            const uint16_t x1 = axis == 0 ? x0 : coord(true), y1 = axis == 1 ? y0 : coord(false);
            uint32_t w = size(false);
            const uint32_t st = code();
            if (std::abs(x1 - x0) + std::abs(y1 - y0) > 600 && w > 3) w = 3;  // by pixels, slow
            what << "Gui_Draw_Line(" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << ", " << c << ", " << w
                 << ", " << st << ")";
            Gui_Draw_Line(x0, y0, x1, y1, c, w, st);
            ref.line(x0, y0, x1, y1, c, w, st);
            break;
        }
        case 4: {
            const uint16_t x0 = coord(true), y0 = coord(false), x1 = coord(true), y1 = coord(false), c = colour();
            const uint32_t fill = code();
            uint32_t w = size(false);
            if (fill == FILL_SOLID && w > 3) w = pick(2) ? 3 : 12;  // a line a row, by pixels: slow
            what << "Gui_Draw_Rectangle(" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << ", " << c << ", "
                 << fill << ", " << w << ")";
            Gui_Draw_Rectangle(x0, y0, x1, y1, c, fill, w);
            ref.rectangle(x0, y0, x1, y1, c, fill, w);
            break;
        }
        case 5: {
            const uint16_t xc = coord(true), yc = coord(false), c = colour();
            const uint16_t r = pick(8) == 0 ? (uint16_t)(65535 - pick(3)) : (uint16_t)pick(pick(2) ? 12 : 90);
            const uint32_t fill = code();
            uint32_t w = size(false);
            // Wide points on big circles take the pixel-by-pixel reference too long.
            if (r > 12 && w > 3) w = 3;
            if (r > 1000 && (fill == FILL_SOLID || w > 1)) w = 1;
            if (r > 1000 && fill == FILL_SOLID) return call(ref);
            what << "Gui_Draw_Circle(" << xc << ", " << yc << ", " << r << ", " << c << ", " << fill << ", " << w
                 << ")";
            testing::internal::CaptureStdout();
            Gui_Draw_Circle(xc, yc, r, c, fill, w);
            const bool reported = !testing::internal::GetCapturedStdout().empty();
            EXPECT_EQ(reported, !ref.circle(xc, yc, r, c, fill, w)) << what.str();
            break;
        }
        case 6: {
            const uint16_t x = coord(true), y = coord(false), bg = background(), fg = colour();
            const uint8_t ch = (uint8_t)random_();
            const GuiFont *font = fonts_[pick((int)fonts_.size())];
            what << "Gui_Draw_Char(" << x << ", " << y << ", " << int(ch) << ", " << font->width << "x"
                 << font->height << ", " << bg << ", " << fg << ")";
            Gui_Draw_Char(x, y, ch, font, bg, fg);
            ref.character(x, y, ch, font, bg, fg);
            break;
        }
        default: {
            const uint16_t x = coord(true), y = coord(false), bg = background(), fg = colour();
            std::string s;
            for (int n = pick(12); n > 0; n--) s += (char)(1 + pick(255));
            const GuiFont *font = fonts_[pick((int)fonts_.size())];
            what << "Gui_Draw_Str(" << x << ", " << y << ", " << s.size() << " characters, " << font->width << "x"
                 << font->height << ", " << bg << ", " << fg << ")";
            Gui_Draw_Str(x, y, s.c_str(), font, bg, fg);
            ref.string(x, y, s.c_str(), font, bg, fg);
            break;
        }
        }
        return what.str();
    }

private:
    int pick(int n) { return (int)(random_() % (uint32_t)n); }

    // Near the canvas edges, the wrap of the coordinate space, or anywhere on it.
    uint16_t coord(bool across)
    {
        const int size = across ? Image.width : Image.height;
        switch (pick(4)) {
        case 0: {
            const int edges[] = {0, 1, 2, size - 2, size - 1, size, size + 1, 65535, 65534, 32768};
            return (uint16_t)edges[pick(10)];
        }
        case 1: return (uint16_t)random_();
        default: return (uint16_t)pick(size + 3);
        }
    }

    uint16_t colour()
    {
        const uint16_t codes[] = {GUI_BLACK, GUI_RED, GUI_WHITE, 0x100, 0x1FF, 0xFFFF};
        return pick(5) == 0 ? (uint16_t)random_() : codes[pick(6)];
    }

    uint16_t background() { return pick(3) == 0 ? 0xFF : colour(); }

    uint32_t code() { return pick(6) == 0 ? (uint32_t)random_() : (uint32_t)pick(3); }

    // Point sizes and line widths: mostly small, now and then 0 or past the wrap.
    uint32_t size(bool huge)
    {
        switch (pick(10)) {
        case 0: return 0;
        case 1: {
            if (!huge) return (uint32_t)(1 + pick(40));
            const uint32_t sizes[] = {32768, 32769, 40000, 65535, 65536, 0x80000000u, 0xFFFFFFFFu};
            return sizes[pick(7)];
        }
        case 2: return (uint32_t)(1 + pick(8));
        default: return (uint32_t)(1 + pick(3));
        }
    }

    std::mt19937 &random_;
    const std::vector<const GuiFont *> &fonts_;
};

::testing::AssertionResult SameAsReference(const epd_paint_reference::Canvas &ref)
{
    for (int i = 0; i < GUI_PLANE_BYTES; i++) {
        if (BWimage[i] != ref.bw[i] || RWimage[i] != ref.red[i]) {
            return ::testing::AssertionFailure()
                   << "byte " << i << ": BWimage 0x" << std::hex << int(BWimage[i]) << " RWimage 0x"
                   << int(RWimage[i]) << ", by pixels 0x" << int(ref.bw[i]) << " and 0x" << int(ref.red[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

// The panel's canvas in each rotation and mirror in turn, its planes filled with random
// bytes that the reference takes over, then `draw`; a fatal failure ends the rounds.
void InEveryRotationAndMirror(std::mt19937 &random, epd_paint_reference::Canvas &ref,
                              const std::function<void()> &draw)
{
    for (uint16_t rotate : {0, 90, 180, 270}) {
        for (uint8_t mirror = 0; mirror < 4; mirror++) {
            SCOPED_TRACE("rotate " + std::to_string(rotate) + " mirror " + std::to_string(mirror));
            Image_Init(BWimage, 122, 250, rotate, 255);
            Gui_SetMirror(mirror);
            for (int i = 0; i < GUI_PLANE_BYTES; i++) {
                BWimage[i] = (uint8_t)random();
                RWimage[i] = (uint8_t)random();
            }
            ref.copy_from_library();
            draw();
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(GuiFastPaths, PaintWhatThePixelDefinitionPaintsInEveryRotationAndMirror)
{
    const Geometry geometries[] = {
        {"panel", 122, 250, 0, -1},
        {"panel", 122, 250, 90, -1},
        {"panel", 122, 250, 180, -1},
        {"panel", 122, 250, 270, -1},
        {"13 x 21, two bytes a row", 13, 21, 0, -1},
        {"13 x 21, two bytes a row", 13, 21, 90, -1},
        {"13 x 21, two bytes a row", 13, 21, 180, -1},
        {"13 x 21, two bytes a row", 13, 21, 270, -1},
        {"8 x 500, one byte a row", 8, 500, 90, -1},
        {"8 x 500, one byte a row", 8, 500, 180, -1},
        {"128 x 250, every bit a pixel", 128, 250, 270, -1},
        {"128 x 250, every bit a pixel", 128, 250, 0, -1},
        {"landscape size, rotation 0", 122, 250, 90, 0},
        {"portrait size, rotation 270", 122, 250, 0, 270},
        {"rotation 45 paints nothing", 122, 250, 45, -1},
    };
    std::mt19937 random(20261221);
    RandomFont tiny(1, 1, random), wide(32, 32, random), odd(9, 13, random), big(40, 36, random);
    const std::vector<const GuiFont *> fonts = {&Font8, &Font12, &Font16, &Font20, &Font24,
                                                &tiny.font, &wide.font, &odd.font, &big.font};
    Caller caller(random, fonts);
    epd_paint_reference::Canvas ref;
    for (const Geometry &g : geometries) {
        for (uint8_t mirror = 0; mirror < 4; mirror++) {
            SCOPED_TRACE(std::string(g.name) + ", rotate " + std::to_string(g.rotate) + " then " +
                         std::to_string(g.set_rotate) + ", mirror " + std::to_string(mirror));
            Image_Init(BWimage, g.width, g.height, g.rotate, 255);
            if (g.set_rotate >= 0) Gui_SetRotate((uint16_t)g.set_rotate);
            Gui_SetMirror(mirror);
            for (int i = 0; i < GUI_PLANE_BYTES; i++) {
                BWimage[i] = (uint8_t)random();
                RWimage[i] = (uint8_t)random();
            }
            ref.copy_from_library();
            for (int n = 0; n < 600; n++) {
                const std::string what = caller.call(ref);
                ASSERT_TRUE(SameAsReference(ref)) << "after " << what;
            }
        }
    }
}

// The glyph blit at every position around the corners and edges of each canvas, where
// lines and cells of a glyph leave the plane or wrap round the coordinate space.
TEST(GuiFastPaths, GlyphsClipLikePixelsAtEveryEdge)
{
    std::mt19937 random(7);
    RandomFont wide(32, 32, random);
    const GuiFont *fonts[] = {&Font24, &Font12, &wide.font};
    epd_paint_reference::Canvas ref;
    for (uint16_t rotate : {0, 90, 180, 270}) {
        for (uint8_t mirror = 0; mirror < 4; mirror++) {
            SCOPED_TRACE("rotate " + std::to_string(rotate) + " mirror " + std::to_string(mirror));
            Image_Init(BWimage, 122, 250, rotate, 255);
            Gui_SetMirror(mirror);
            Gui_Clear(0xFF);
            ref.copy_from_library();
            const int w = Image.width, h = Image.height;
            for (const GuiFont *font : fonts) {
                for (int x : {-33, -17, -5, -1, 0, 3, w - 33, w - 17, w - 9, w - 1, w}) {
                    for (int y : {-33, -24, -7, -1, 0, 5, h - 33, h - 24, h - 7, h - 1, h}) {
                        const uint8_t c = (uint8_t)(0x21 + random() % 94);
                        const uint16_t fg = (x + y) % 2 ? GUI_BLACK : GUI_RED;
                        const uint16_t bg = (x + y) % 3 ? 0xFF : GUI_WHITE;
                        Gui_Draw_Char((uint16_t)x, (uint16_t)y, c, font, bg, fg);
                        ref.character((uint16_t)x, (uint16_t)y, c, font, bg, fg);
                        ASSERT_TRUE(SameAsReference(ref)) << "glyph " << font->width << "x" << font->height
                                                          << " at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

// Thin sloping lines and circles, outlined and filled, reaching each edge of the canvas and the plane,
// one pixel either side: where a walk's pixels stop needing a check of their own. The
// canvases include one whose size exceeds the plane along one axis and not the other.
TEST(GuiFastPaths, ThinLinesAndCirclesClipLikePixelsAtEveryEdge)
{
    const Geometry geometries[] = {
        {"panel", 122, 250, 0, -1},
        {"panel", 122, 250, 90, -1},
        {"panel", 122, 250, 180, -1},
        {"panel", 122, 250, 270, -1},
        {"landscape size, rotation 0", 122, 250, 90, 0},
        {"portrait size, rotation 270", 122, 250, 0, 270},
    };
    epd_paint_reference::Canvas ref;
    for (const Geometry &g : geometries) {
        for (uint8_t mirror = 0; mirror < 4; mirror++) {
            SCOPED_TRACE(std::string(g.name) + ", rotate " + std::to_string(g.rotate) + ", mirror " +
                         std::to_string(mirror));
            Image_Init(BWimage, g.width, g.height, g.rotate, 255);
            if (g.set_rotate >= 0) Gui_SetRotate((uint16_t)g.set_rotate);
            Gui_SetMirror(mirror);
            Gui_Clear(0xFF);
            ref.copy_from_library();
            const int w = Image.width, h = Image.height;
            const int xs[] = {0, 1, 2, 20, w - 1, w, w + 1, w + 2};
            const int ys[] = {0, 1, 2, 20, h - 1, h, h + 1, h + 2};
            int n = 0;
            for (int x : xs) {
                for (int y : ys) {
                    const uint16_t c = n++ % 2 ? GUI_BLACK : GUI_RED;
                    const uint32_t style = n % 5 == 0 ? LINE_DOTTED : LINE_SOLID;
                    // From the edge point to a point inside, and along the edge to the far end.
                    Gui_Draw_Line((uint16_t)x, (uint16_t)y, 37, 61, c, 1, style);
                    ref.line((uint16_t)x, (uint16_t)y, 37, 61, c, 1, style);
                    ASSERT_TRUE(SameAsReference(ref)) << "line from (" << x << ", " << y << ")";
                    Gui_Draw_Line(3, (uint16_t)(h - y), (uint16_t)x, (uint16_t)y, c, 1, style);
                    ref.line(3, (uint16_t)(h - y), (uint16_t)x, (uint16_t)y, c, 1, style);
                    ASSERT_TRUE(SameAsReference(ref)) << "line to (" << x << ", " << y << ")";
                    // Circles whose outline just reaches, or just passes, the edge point.
                    for (int r : {1, 2, 19, 20, 21}) {
                        const int xc = x < w / 2 ? x + r : x - r, yc = y < h / 2 ? y + r : y - r;
                        if (xc < 0 || yc < 0 || xc > w || yc > h) continue;
                        const uint32_t fill = (n + r) % 2 ? FILL_SOLID : FILL_NONE;
                        testing::internal::CaptureStdout();
                        Gui_Draw_Circle((uint16_t)xc, (uint16_t)yc, (uint16_t)r, c, fill, 1);
                        testing::internal::GetCapturedStdout();
                        ref.circle((uint16_t)xc, (uint16_t)yc, (uint16_t)r, c, fill, 1);
                        ASSERT_TRUE(SameAsReference(ref))
                            << "circle at (" << xc << ", " << yc << ") radius " << r << " fill " << fill;
                    }
                }
            }
        }
    }
}

}  // namespace

// The five fonts' glyphs read from their turned tables on quarter-turned canvases, and from
// their rows otherwise: every glyph of each font, in every rotation and mirror, at the
// edges and inside, with each background. A font that shares a table with a built-in one
// in another cell must not take the turned glyphs.
TEST(GuiFastPaths, BuiltInGlyphsPaintLikePixelsInEveryRotationMirrorAndBackground)
{
    std::mt19937 random(15);
    const GuiFont same_as_font16 = {Font16_Table, 11, 16};
    const GuiFont other_cell = {Font16_Table, 16, 11};
    const GuiFont *fonts[] = {&Font8, &Font12, &Font16, &Font20, &Font24, &same_as_font16, &other_cell};
    const uint16_t backgrounds[] = {0xFF, GUI_WHITE, GUI_BLACK, GUI_RED};
    const uint16_t foregrounds[] = {GUI_BLACK, GUI_RED, GUI_WHITE};
    epd_paint_reference::Canvas ref;
    InEveryRotationAndMirror(random, ref, [&] {
        const int w = Image.width, h = Image.height;
        for (const GuiFont *font : fonts) {
            const int fw = font->width, fh = font->height;
            const int xs[] = {-fw + 1, -1, 0, 1, 37, w - fw - 1, w - fw, w - fw + 1, w - 1};
            const int ys[] = {-fh + 1, -1, 0, 1, 61, h - fh - 1, h - fh, h - fh + 1, h - 1};
            for (int c = 0x20; c <= 0x7E; c++) {
                const int x = xs[(c * 7) % 9], y = ys[(c * 5 + font->height) % 9];
                const uint16_t bg = backgrounds[c % 4];
                const uint16_t fg = foregrounds[(c / 4) % 3];
                Gui_Draw_Char((uint16_t)x, (uint16_t)y, (char)c, font, bg, fg);
                ref.character((uint16_t)x, (uint16_t)y, (char)c, font, bg, fg);
                ASSERT_TRUE(SameAsReference(ref))
                    << "glyph 0x" << std::hex << c << std::dec << " of the " << fw << "x" << fh
                    << " font at (" << x << ", " << y << "), bg " << bg << " fg " << fg;
            }
        }
    });
}

// Strings in the five fonts, drawn a text line at a time on quarter-turned canvases: lines
// that lie inside, end flush with the right edge, wrap at the right edge or the bottom, sit
// on the planes' last rows, or hold bytes that are no glyph, in every rotation and mirror,
// with and without a background, each compared with the pixel-by-pixel strings.
TEST(GuiFastPaths, BuiltInTextLinesPaintLikePixelsInEveryRotationAndMirror)
{
    std::mt19937 random(1221);
    const GuiFont same_as_font24 = {Font24_Table, 17, 24};
    const GuiFont other_cell = {Font16_Table, 16, 11};
    const GuiFont *fonts[] = {&Font8, &Font12, &Font16, &Font20, &Font24, &same_as_font24, &other_cell};
    const std::string texts[] = {"KORVANTIS", "2.13\" E-Paper", "a", "ABCabc012345 ~}|{", "x\x01y\x7F"
                                                                                          "z\xE9"
                                                                                          "w",
                                 "0123456789012345678901234567890123456789"};
    const uint16_t foregrounds[] = {GUI_BLACK, GUI_RED, GUI_WHITE, 0x1FF};
    epd_paint_reference::Canvas ref;
    InEveryRotationAndMirror(random, ref, [&] {
        const int w = Image.width, h = Image.height;
        int n = 0;
        for (const GuiFont *font : fonts) {
            const int fw = font->width, fh = font->height;
            for (const std::string &text : texts) {
                const int length = (int)text.size() * fw;
                const int xs[] = {0, 1, 9, w - length, w - length + 1, w - fw, w - 1};
                const int ys[] = {0, 1, 30, h - fh - 1, h - fh, h - fh + 1};
                for (int x : xs) {
                    for (int y : ys) {
                        const uint16_t fg = foregrounds[n % 4];
                        const uint16_t bg = n++ % 5 == 0 ? GUI_WHITE : 0xFF;
                        Gui_Draw_Str((uint16_t)x, (uint16_t)y, text.c_str(), font, bg, fg);
                        ref.string((uint16_t)x, (uint16_t)y, text.c_str(), font, bg, fg);
                        ASSERT_TRUE(SameAsReference(ref))
                            << "\"" << text << "\" in the " << fw << "x" << fh << " font at (" << x << ", "
                            << y << "), bg " << bg << " fg " << fg;
                    }
                }
            }
        }
    });
}

// UTF-8 text lines without a background, where the ASCII stretches between other characters
// are drawn as text lines: against the pixel-by-pixel glyphs cell by cell, with the
// characters that have no glyph (the euro sign, a malformed byte) as empty cells, cut at the
// canvas edge, in every rotation and mirror.
TEST(GuiFastPaths, Utf8TextLinesPaintLikePixelsInEveryRotationAndMirror)
{
    struct Cell {
        const char *bytes;
        int c;  // the ASCII character, or -1 for a cell without a glyph
    };
    const std::vector<Cell> cells = {{"K", 'K'}, {"o", 'o'}, {"\xE2\x82\xAC", -1}, {"r", 'r'}, {"\x80", -1}, {"v", 'v'}, {" ", ' '}, {"~", '~'}, {"4", '4'}, {"2", '2'}};
    std::string text;
    for (const Cell &c : cells) text += c.bytes;
    std::mt19937 random(2112);
    epd_paint_reference::Canvas ref;
    InEveryRotationAndMirror(random, ref, [&] {
        const int w = Image.width, h = Image.height;
        for (const GuiFont *font : {&Font8, &Font16, &Font24}) {
            const int fw = font->width, fh = font->height;
            for (int x : {0, 3, w - 10 * fw, w - 4 * fw - 1, w - fw}) {
                if (x < 0) continue;  // a line wider than the canvas: from 0 is the case
                for (int y : {0, 7, h - fh}) {
                    const uint16_t fg = (x + y) % 3 == 0 ? GUI_WHITE : (x + y) % 3 == 1 ? GUI_BLACK
                                                                                        : GUI_RED;
                    Gui_Draw_Text((uint16_t)x, (uint16_t)y, text.c_str(), GUI_TEXT_ALL, font, 0xFF, fg);
                    for (size_t i = 0; i < cells.size() && x + (int)i * fw <= w; i++) {
                        if (cells[i].c >= 0) {
                            ref.character((uint16_t)(x + i * fw), (uint16_t)y, (uint8_t)cells[i].c, font, 0xFF, fg);
                        }
                    }
                    ASSERT_TRUE(SameAsReference(ref))
                        << "in the " << fw << "x" << fh << " font at (" << x << ", " << y << "), fg " << fg;
                }
            }
        }
    });
}
