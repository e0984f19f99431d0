// Loaded fonts against Pillow: lines drawn on the panel's canvas must ink exactly the pixels
// Pillow's ImageDraw.text inks in a mode "1" image with the same font, size and anchor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epd_core.h"
#include "support/pillow_text.h"

namespace {

// One case, drawn once by the library and once by Pillow and then compared pixel by pixel. The
// name is also the key under which Pillow's image is looked up, so no two cases may share one.
struct Line {
    const char *name;
    const char *font;
    int size;
    // The start may lie outside the canvas: "off-left-top" begins at (-7, -9), so its first
    // columns and rows are cut away on both sides of the comparison.
    int x, y;
    const char *text;
};

// German, Greek and Cyrillic with dashes, quotes and signs; right-to-left and complex
// scripts; kerning; a bitmap font; lines cut by the canvas's edges.
const Line kLines[] = {
    {"german", "DejaVuSans.ttf", 17, 2, 2, "Grüße aus Köln – 12 °C, leicht bewölkt"},
    {"signs", "DejaVuSans.ttf", 17, 0, 40, "€ 3,50 — „Zitat“ ±0,5 ‰ № 5"},
    {"greek", "DejaVuSerif.ttf", 20, 3, 10, "Καλημέρα κόσμε – 25 °C"},
    {"cyrillic", "NotoSans-Regular.ttf", 19, 1, 60, "Привет, мир! Погода: −3 °C"},
    {"small", "DejaVuSans.ttf", 10, 0, 0, "Kleine Schrift: 0123456789 äöü ÄÖÜ ß €"},
    {"large", "DejaVuSans-Bold.ttf", 60, 4, 20, "12:45"},
    {"kerning", "NotoSans-Regular.ttf", 30, 0, 30, "AVATAR Wa To Ty"},
    {"ligatures", "NotoSans-Regular.ttf", 28, 0, 30, "office flow fit"},
    {"arabic", "NotoSansArabic-Regular.ttf", 24, 10, 30, "مرحبا بالعالم ١٢٣"},
    {"naskh", "NotoNaskhArabic-Regular.ttf", 22, 5, 20, "السلام عليكم"},
    {"hebrew", "NotoSansHebrew-Regular.ttf", 22, 5, 30, "שלום עולם 2024"},
    {"bidi", "NotoSansArabic-Regular.ttf", 20, 0, 40, "abc مرحبا def"},
    {"devanagari", "NotoSansDevanagari-Regular.ttf", 24, 4, 30, "नमस्ते दुनिया क्षत्रिय"},
    {"mono", "DejaVuSansMono.ttf", 13, 0, 100, "fixed: {x} [y] |z| 0O1lI"},
    {"bitmap", "6x13.pcf.gz", 13, 2, 50, "Terminal 6x13 ÄÖÜ αβγ"},
    {"off-left-top", "DejaVuSans.ttf", 24, -7, -9, "Jaguar gyp"},
    {"off-right-bottom", "DejaVuSans.ttf", 24, 200, 110, "Overhang"},
};

// One byte per pixel, row after row, 1 for black and 0 for the rest, red included. Pixel (x, y) is
// therefore at y * width + x, the order that difference() turns back into coordinates and that
// Pillow's images must share.
std::vector<uint8_t> inked(const EpdCanvas *canvas)
{
    std::vector<uint8_t> ink;
    for (int y = 0; y < epd_canvas_height(canvas); y++)
        for (int x = 0; x < epd_canvas_width(canvas); x++)
            ink.push_back(epd_canvas_get(canvas, x, y) == EPD_BLACK);
    return ink;
}

// How many pixels differ, and the first of them as "(x, y) ours/Pillow's".
std::string difference(const std::vector<uint8_t> &ours, const std::vector<uint8_t> &pillow, int width)
{
    // An empty text means equal in size as well as in pixels. The loop stops at the shorter of the
    // two, so the size check after it is what catches a picture that is merely longer.
    size_t count = 0, first = 0;
    for (size_t i = 0; i < ours.size() && i < pillow.size(); i++) {
        if (ours[i] != pillow[i]) {
            // The count is read before it goes up, so this holds at the first mismatch alone and
            // later ones leave the position as it is.
            if (count++ == 0) first = i;
        }
    }
    if (count == 0 && ours.size() == pillow.size()) return "";
    // At width 250, index 1003 is reported as (3, 4): 1003 % 250 is 3 and 1003 / 250 is 4.
    return std::to_string(count) + " pixels differ, first at (" + std::to_string(first % width) +
           ", " + std::to_string(first / width) + "): ours " + std::to_string(ours[first]) +
           ", Pillow's " + std::to_string(pillow[first]);
}

TEST(LoadedFontPillow, LinesInkWhatPillowInks)
{
    // The whole table goes to Pillow in a single call before anything is drawn here, and the loop
    // below then picks out each image by name.
    std::vector<PillowImage> images;
    for (const Line &l : kLines) {
        // The image must have the canvas's size of 250 x 122, because the two are compared by
        // index and another width would shift each row against its counterpart.
        images.push_back({l.name, 250, 122, {{font_file(l.font), l.size, double(l.x), double(l.y), l.text}}});
    }
    std::string error;
    const auto pillow = pillow_draw(images, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (const Line &l : kLines) {
        SCOPED_TRACE(l.name);
        EpdFont *font = nullptr;
        ASSERT_EQ(epd_font_load(font_file(l.font).c_str(), l.size, &font), EPD_OK) << font_file(l.font);
        EpdCanvas *canvas = nullptr;
        ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), EPD_OK);
        // The lines that run over an edge are expected to return EPD_OK too: being cut by the
        // canvas is no error.
        EXPECT_EQ(epd_canvas_text(canvas, l.x, l.y, l.text, -1, font, EPD_BLACK, EPD_NONE), EPD_OK);
        EXPECT_EQ(difference(inked(canvas), pillow.at(l.name), 250), "");
        epd_canvas_free(canvas);
        epd_font_free(font);
    }
}

}  // namespace

namespace {

// A loaded font, freed at the end of the test.
struct Font {
    EpdFont *f = nullptr;
    // EXPECT, since gtest's ASSERT macros return from the function they stand in and cannot be
    // used in a constructor. A failed load is thus reported, but the test goes on.
    Font(const std::string &name, int size) { EXPECT_EQ(epd_font_load(font_file(name).c_str(), size, &f), EPD_OK) << name; }
    // The struct is the one owner of its handle. Hand on f, not a copy of the struct, as each copy
    // would free the same font again.
    ~Font() { epd_font_free(f); }
};

// Owns its canvas in the same way as Font owns its font. The size is fixed at the 250 x 122 that
// expect_as_pillow() asks Pillow for, so the two have to change together.
struct Canvas {
    EpdCanvas *c = nullptr;
    Canvas() { EXPECT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &c), EPD_OK); }
    ~Canvas() { epd_canvas_free(c); }
};

// Our canvas against Pillow's image of the same lines.
void expect_as_pillow(const EpdCanvas *canvas, const std::vector<PillowLine> &lines)
{
    // All the lines go into one reference image, so ink missing from the canvas and ink that
    // should not be there both show. A failed ASSERT leaves this function only; the calling test
    // carries on after it.
    std::string error;
    const auto pillow = pillow_draw({{"reference", 250, 122, lines}}, &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(difference(inked(canvas), pillow.at("reference"), 250), "");
}

TEST(LoadedFontPillow, FallbackTakesMissingCharactersFromTheNextFontOnTheSameBaseline)
{
    Font latin("DejaVuSans.ttf", 18), devanagari("NotoSansDevanagari-Regular.ttf", 18);
    // The fallback hangs on the Latin font, and the drawing call below is given that font alone.
    // The Devanagari can only come out right by way of this link.
    ASSERT_EQ(epd_font_set_fallback(latin.f, devanagari.f), EPD_OK);
    Canvas canvas;
    EpdTextResult r;
    epd_text_result_init(&r);
    ASSERT_EQ(epd_canvas_text_box(canvas.c, 3, 20, -1, 0, EPD_ALIGN_LEFT, 0, "Hi नमस्ते ok", -1,
                                  latin.f, EPD_BLACK, EPD_NONE, &r),
              EPD_OK);
    // Nothing counts as missing when one of the two fonts has the character.
    EXPECT_EQ(r.missing, 0);
    // Pillow draws each font's part where the one before it ends, on the first font's
    // baseline: the space after the Devanagari stays in its font.
    std::string error;
    // The measured text includes its closing space, so the next part starts after the gap. The
    // length stays a fraction: rounding it here could move the following parts by a pixel.
    const double hi = pillow_length(font_file("DejaVuSans.ttf"), 18, "Hi ", &error);
    const double namaste = pillow_length(font_file("NotoSansDevanagari-Regular.ttf"), 18, "नमस्ते ", &error);
    ASSERT_TRUE(error.empty()) << error;
    const std::string base = font_file("DejaVuSans.ttf");
    // The closing pair of font and size in each entry names the font whose baseline the part sits
    // on. Without it the Devanagari would be placed by its own font's height at y 20 and not line
    // up with the Latin.
    expect_as_pillow(canvas.c, {{base, 18, 3, 20, "Hi ", base, 18},
                                {font_file("NotoSansDevanagari-Regular.ttf"), 18, 3 + hi, 20, "नमस्ते ", base, 18},
                                {base, 18, 3 + hi + namaste, 20, "ok", base, 18}});
}

TEST(LoadedFontPillow, ACharacterNoFontHasIsTheFontsOwnSignAndCounted)
{
    Font sans("DejaVuSans.ttf", 17), devanagari("NotoSansDevanagari-Regular.ttf", 17);
    ASSERT_EQ(epd_font_set_fallback(sans.f, devanagari.f), EPD_OK);
    Canvas canvas;
    EpdTextResult r;
    epd_text_result_init(&r);
    // A private-use character and a Tibetan one: in neither font.
    const char *text = "a\uE000b \u0F40 c";
    ASSERT_EQ(epd_canvas_text_box(canvas.c, 5, 30, -1, 0, EPD_ALIGN_LEFT, 0, text, -1, sans.f,
                                  EPD_BLACK, EPD_NONE, &r),
              EPD_OK);
    EXPECT_EQ(r.missing, 2);
    // Pillow gets the first font only, so its sign for an unknown character is expected in both
    // places. A sign taken from the fallback font would show as a difference.
    expect_as_pillow(canvas.c, {{font_file("DejaVuSans.ttf"), 17, 5, 30, text}});
}

TEST(LoadedFontPillow, WidthsAreTheAdvancesPillowMeasuresRounded)
{
    const struct {
        const char *font;
        int size;
        const char *text;
    } cases[] = {
        {"DejaVuSans.ttf", 17, "Grüße aus Köln – 12 °C, leicht bewölkt"},
        {"NotoSans-Regular.ttf", 31, "AVATAR Wa"},
        {"NotoSansArabic-Regular.ttf", 20, "مرحبا بالعالم"},
    };
    for (const auto &c : cases) {
        Font font(c.font, c.size);
        std::string error;
        const double pillow = pillow_length(font_file(c.font), c.size, c.text, &error);
        ASSERT_TRUE(error.empty()) << error;
        // Adding 0.5 and dropping the fraction rounds halves up: 301.5 gives 302 and 301.4 gives
        // 301. That works because widths are not negative.
        EXPECT_EQ(epd_text_width(c.text, -1, font.f), int32_t(pillow + 0.5)) << c.text;
    }
}

TEST(LoadedFontPillow, InkBoundsAreThePixelsDrawn)
{
    Font font("DejaVuSerif.ttf", 22);
    const char *text = "Jugendstil (gefügt)";
    EpdRect ink;
    // Measured without a canvas, so the bounds are relative to the point the text is drawn at and
    // know nothing of edges. The text below must lie wholly inside the canvas, or its drawn extent
    // would be cut and the two could not agree.
    ASSERT_EQ(epd_text_bounds(text, -1, font.f, &ink), EPD_OK);
    Canvas canvas;
    ASSERT_EQ(epd_canvas_text(canvas.c, 20, 30, text, -1, font.f, EPD_BLACK, EPD_NONE), EPD_OK);
    // The start values lie outside the canvas on the far side, so the first black pixel replaces
    // all four. Were nothing inked, the width below would come to -1 - 250 + 1 = -250 and fail the
    // test.
    int x0 = 250, y0 = 122, x1 = -1, y1 = -1;
    for (int y = 0; y < 122; y++)
        for (int x = 0; x < 250; x++)
            if (epd_canvas_get(canvas.c, x, y) == EPD_BLACK)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    EXPECT_EQ(ink.x + 20, x0);
    EXPECT_EQ(ink.y + 30, y0);
    // Both ends are inked pixels, hence the 1: columns 22 to 30 are 9 wide.
    EXPECT_EQ(ink.width, x1 - x0 + 1);
    EXPECT_EQ(ink.height, y1 - y0 + 1);
}

// ---- Cut, ellipsis, wrapping ----

// The byte where the grapheme after byte i ends.
size_t next_grapheme(const std::string &s, size_t i)
{
    i++;
    while (i < s.size() && ((uint8_t(s[i]) & 0xC0) == 0x80 || s.compare(i, 2, "\u0301") == 0)) {
        i += (uint8_t(s[i]) & 0xC0) == 0x80 ? 1 : 2;
    }
    return i;
}

TEST(LoadedFontLines, ALineTooWideIsCutAtAGraphemeAndSaysSo)
{
    Font font("DejaVuSans.ttf", 17);
    const std::string text = "Grüße aus Köln – 12 °C, leicht bewölkt";
    // The rule is the same for both: the ellipsis counts towards the 150 pixels, so it is appended
    // before each width is measured.
    for (bool ellipsis : {false, true}) {
        SCOPED_TRACE(ellipsis ? "with an ellipsis" : "cut");
        Canvas canvas;
        EpdTextResult r;
        epd_text_result_init(&r);
        ASSERT_EQ(epd_canvas_text_box(canvas.c, 4, 10, 150, 0, EPD_ALIGN_LEFT,
                                      ellipsis ? EPD_TEXT_ELLIPSIS : 0, text.c_str(), -1, font.f,
                                      EPD_BLACK, EPD_NONE, &r),
                  EPD_OK);
        EXPECT_EQ(r.cut, 1);
        EXPECT_EQ(r.lines, 1);
        // These two are ASSERTs because the code below cuts and indexes the text at r.used.
        ASSERT_GT(r.used, 0);
        ASSERT_LT(size_t(r.used), text.size());
        // The bytes used may end in spaces, which are neither drawn nor measured: after "Köln "
        // the line shown ends in "Köln", and the ellipsis follows the "n" directly.
        std::string shown = text.substr(0, size_t(r.used));
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (ellipsis) shown += "…";
        EXPECT_LE(r.width, 150);
        EXPECT_EQ(r.width, epd_text_width(shown.c_str(), -1, font.f));
        // One grapheme more would not have fitted.
        size_t next = size_t(r.used);
        while (text[next] == ' ') next++;
        // Spaces are skipped first, since a space more would show nothing. With the check that the
        // line fits, this pins the cut from both sides: it is the longest start of the text that
        // fits.
        std::string more = text.substr(0, next_grapheme(text, next));
        if (ellipsis) more += "…";
        EXPECT_GT(epd_text_width(more.c_str(), -1, font.f), 150) << more;
        expect_as_pillow(canvas.c, {{font_file("DejaVuSans.ttf"), 17, 4, 10, shown}});
    }
}

TEST(LoadedFontLines, AlignedLinesSitInTheirBox)
{
    Font font("NotoSans-Regular.ttf", 16);
    const char *text = "12 °C";
    const int32_t width = epd_text_width(text, -1, font.f);
    for (EpdAlign align : {EPD_ALIGN_LEFT, EPD_ALIGN_CENTRE, EPD_ALIGN_RIGHT}) {
        Canvas canvas;
        EpdTextResult r;
        epd_text_result_init(&r);
        ASSERT_EQ(epd_canvas_text_box(canvas.c, 10, 40, 200, 0, align, 0, text, -1, font.f,
                                      EPD_BLACK, EPD_NONE, &r),
                  EPD_OK);
        EXPECT_EQ(r.cut, 0);
        EXPECT_EQ(r.width, width);
        const int x = align == EPD_ALIGN_LEFT ? 10 : align == EPD_ALIGN_CENTRE ? 10 + (200 - width) / 2
                                                                               : 10 + 200 - width;
        expect_as_pillow(canvas.c, {{font_file("NotoSans-Regular.ttf"), 16, double(x), 40, text}});
    }
}

// Wrapped into a box of a monospaced font, whose every character is one advance wide, so
// that where each line ends can be counted by hand.
struct Wrap {
    const char *name;
    std::string text;
    int chars;  // the box's width in characters
    int lines;  // the box's height in lines
    bool ellipsis;
    // The lines expected on the canvas, without the spaces at their breaks; an empty string is a
    // blank line that still takes up its height.
    std::vector<std::string> shown;
    bool cut;
    // Counts bytes, not characters, and includes the spaces and line feeds dropped at breaks. "box
    // full" uses 19: "one two " is 8 and "three four " is 11. With the ellipsis it is 8 + 9 = 17,
    // as the ellipsis itself is not part of the text.
    size_t used;  // bytes laid out
};

TEST(LoadedFontLines, WrappingBreaksWhereTextMayBreakAndNeverInsideAGrapheme)
{
    // Three bytes and two code points, but one grapheme and one advance wide. Four of them fill a
    // box of four characters and use 12 bytes.
    const std::string e_acute = "e\u0301";
    // A hyphen allows a break after it, but not between it and a digit. So "10-15 km" in four
    // columns has no break that fits and is cut by width into "10-1" and "5 km", while "state-of-"
    // ends at its hyphen.
    const Wrap cases[] = {
        {"spaces", "one two three four five six", 10, 5, false, {"one two", "three four", "five six"}, false, 27},
        {"box full", "one two three four five six", 10, 2, false, {"one two", "three four"}, true, 19},
        {"ellipsis", "one two three four five six", 10, 2, true, {"one two", "three fou…"}, true, 17},
        {"hyphens", "state-of-the-art design", 9, 5, false, {"state-of-", "the-art", "design"}, false, 23},
        {"not before digits", "10-15 km", 4, 5, false, {"10-1", "5 km"}, false, 8},
        {"en dash", "Köln–Bonn–Berlin", 10, 5, false, {"Köln–Bonn–", "Berlin"}, false, 21},
        {"line feeds", "ab\n\ncd ef", 10, 5, false, {"ab", "", "cd ef"}, false, 9},
        {"graphemes", e_acute + e_acute + e_acute + e_acute + e_acute, 4, 1, false, {e_acute + e_acute + e_acute + e_acute}, true, 12},
        {"ideographs", "漢字漢字漢字", 4, 5, false, {"漢字漢字", "漢字"}, false, 18},
    };
    const std::string mono = font_file("DejaVuSansMono.ttf");
    Font font("DejaVuSansMono.ttf", 17);
    const int32_t advance = epd_text_width("0123456789", -1, font.f);  // ten characters
    const int32_t line = epd_font_height(font.f);
    for (const Wrap &w : cases) {
        SCOPED_TRACE(w.name);
        Canvas canvas;
        EpdTextResult r;
        epd_text_result_init(&r);
        // The box is worked out from the width of ten characters, so that the rounding of a single
        // one does not add up. If ten measure 102, four give (408 + 5) / 10 = 41, whereas four
        // times a rounded 10 would be 40 and too narrow for the fourth.
        const int32_t box = (advance * w.chars + 5) / 10;
        ASSERT_EQ(epd_canvas_text_box(canvas.c, 2, 1, box, w.lines * line, EPD_ALIGN_LEFT,
                                      w.ellipsis ? EPD_TEXT_ELLIPSIS : 0, w.text.c_str(), -1, font.f,
                                      EPD_BLACK, EPD_NONE, &r),
                  EPD_OK);
        EXPECT_EQ(r.lines, int32_t(w.shown.size()));
        EXPECT_EQ(r.cut, w.cut ? 1 : 0);
        EXPECT_EQ(r.used, int32_t(w.used));
        std::vector<PillowLine> lines;
        for (size_t i = 0; i < w.shown.size(); i++) {
            // A blank line gives Pillow nothing to draw, but i still counts it, so the lines after
            // it keep their distance from the top.
            if (!w.shown[i].empty()) lines.push_back({mono, 17, 2, double(1 + int(i) * line), w.shown[i]});
        }
        expect_as_pillow(canvas.c, lines);
    }
}

TEST(LoadedFontLines, TheWrappedCallReturnsTheBytesItLaidOut)
{
    Font font("DejaVuSans.ttf", 14);
    Canvas canvas;
    const std::string text = "Leicht bewölkt, am Nachmittag Schauer, abends klar.";
    const int32_t used = epd_canvas_text_wrapped(canvas.c, 0, 0, 120, 2 * epd_font_height(font.f),
                                                 EPD_ALIGN_LEFT, text.c_str(), -1, font.f,
                                                 EPD_BLACK, EPD_NONE);
    ASSERT_GT(used, 0);
    ASSERT_LT(size_t(used), text.size());
    // The returned offset lies behind the spaces at the break, at the first letter not laid out. A
    // caller can go on from text + used without a gap at the start of its next line.
    EXPECT_NE(text[size_t(used)], ' ') << "the spaces at a break belong to no line";
    EXPECT_EQ(text[size_t(used) - 1], ' ');
}

}  // namespace

#include "support/program_frames.h"

namespace {

// The README's text card: a C++ program with epd::load_font shows German, Greek and
// Cyrillic lines with dashes, degree and euro signs on the emulated panel's glass exactly
// where Pillow draws them with the same fonts and sizes.
TEST(LoadedFontPillow, TheTextCardShowsItsLinesWherePillowDrawsThem)
{
    ProgramRun run = run_program("text_card", {TEXT_CARD_PATH});
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    ASSERT_EQ(run.frames.size(), 1u);
    const std::string bold = font_file("DejaVuSans-Bold.ttf"), regular = font_file("DejaVuSans.ttf");
    // One Pillow image per ink, as these images only tell inked from not inked. The two are put
    // together into one coloured picture below.
    std::string error;
    // clang-format off
    const auto pillow = pillow_draw({{"red", 250, 122, {{bold, 22, 6, 3, "Köln – 12 °C"}}},
                                     {"black", 250, 122, {{regular, 15, 6, 34, "Grüße, leicht bewölkt – 3,50 €"},
                                                          {regular, 15, 6, 58, "Αθήνα – 25 °C, ηλιοφάνεια"},
                                                          {regular, 15, 6, 82, "Москва — −3 °C, снег"}}}},
                                    &error);
    // clang-format on
    ASSERT_TRUE(error.empty()) << error;
    // Only the coordinates reach the function, not the frame's own colours, so the expected
    // picture rests on Pillow and the ruled line alone.
    const Picture expected = transformed(run.frames[0], [&](int x, int y) {
        const size_t i = size_t(y) * 250 + size_t(x);
        if (pillow.at("red")[i]) return epd_sim::Colour::Red;
        // The second condition is the card's ruled line, one pixel high at y 30 from x 6 to 243,
        // which Pillow was not asked to draw.
        if (pillow.at("black")[i] || (y == 30 && x >= 6 && x <= 243)) return epd_sim::Colour::Black;
        return epd_sim::Colour::White;
    });
    EXPECT_EQ(differences(run.frames[0], expected), "");
    // The README shows the glass as the emulator draws it.
    std::vector<epd_sim::Colour> readme;
    // The picture in the docs is held to the program's frame pixel by pixel, so a change to the
    // card's look needs a new picture along with it.
    ASSERT_TRUE(epd_sim::read_png(std::string(EPD_SOURCE_DIR) + "/docs/text/text_card.png", readme));
    EXPECT_EQ(differences(readme, run.frames[0]), "") << "docs/text/text_card.png is not what the program shows";
}

}  // namespace

namespace {

// ---- Long texts: each line as the greedy rule makes it ----

// Words and lines as the rule states them, with the single-line calls: a line takes words
// while the line with the next one is at most `width` wide; a word wider than the box alone
// is cut after its last grapheme that fits.
std::vector<std::string> greedy_lines(const std::vector<std::string> &words, int32_t width, const EpdFont *font)
{
    // The slow but plain counterpart of the library's wrapping. It breaks only between the words
    // it is given or where a word is too wide, so the words must hold no hyphens or dashes, at
    // which the library may break as well.
    std::vector<std::string> lines;
    std::string line;
    // Measures the joined line afresh instead of adding up word widths, so kerning and rounding
    // count as they do for a line drawn in one go.
    auto fits = [&](const std::string &s) { return epd_text_width(s.c_str(), -1, font) <= width; };
    for (std::string word : words) {
        if (!line.empty() && fits(line + " " + word)) {
            line += " " + word;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        while (!fits(word)) {
            size_t cut = 0;
            // Grows the piece by one grapheme at a time and keeps the last end that fitted. The
            // bound on next comes first because next_grapheme() steps past the size at the end of
            // the word.
            for (size_t next = next_grapheme(word, 0); next <= word.size() && fits(word.substr(0, next));
                 next = next_grapheme(word, next))
                cut = next;
            // When not even the first grapheme fits it is taken all the same; otherwise the word
            // would never get shorter and the loop would not end.
            cut = cut == 0 ? next_grapheme(word, 0) : cut;
            lines.push_back(word.substr(0, cut));
            word = word.substr(cut);
        }
        // What is left of a cut word opens the next line, and following words may still join it.
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<uint8_t> planes(const EpdCanvas *c)
{
    // The size is asked for EPD_PORTRAIT, so this suits only canvases made that way, as both below
    // are. The red plane is appended to the black and white one, so a difference in either ink
    // makes the results unequal.
    const uint32_t bytes = epd_canvas_plane_bytes(epd_canvas_width(c), epd_canvas_height(c), EPD_PORTRAIT);
    std::vector<uint8_t> p(epd_canvas_bw(c), epd_canvas_bw(c) + bytes);
    p.insert(p.end(), epd_canvas_red(c), epd_canvas_red(c) + bytes);
    return p;
}

// A text of hundreds of words, among them one wider than the narrowest box, wrapped into
// boxes from the panel's width to a canvas's widest: the same pixels as its greedy lines
// drawn one by one; and cut with an ellipsis after three lines.
TEST(LoadedFontLines, LongTextsWrapIntoTheGreedyLinesOfAnyWidth)
{
    Font font("DejaVuSans.ttf", 14);
    const char *vocabulary[] = {"Grüße", "aus", "Köln", "Wetter", "leicht", "bewölkt,", "am", "Nachmittag",
                                "Schauer", "AVATAR", "office", "Straße", "über", "Äpfel"};
    std::vector<std::string> words;
    std::string text;
    for (int i = 0; i < 400; i++) {
        // Without i / 3 the index would only switch between 0 and 7, as 7 * i modulo 14 does. The
        // added third moves it on: i from 0 to 4 gives 0, 7, 0, 8, 1. Word 37 is the one that has
        // to be cut inside.
        words.push_back(i == 37 ? std::string(60, 'W') + "ändern" : vocabulary[(i * 7 + i / 3) % 14]);
        text += (i ? " " : "") + words.back();
    }
    const int32_t line = epd_font_height(font.f);
    for (int32_t width : {250, 700, 1500, 4000}) {
        SCOPED_TRACE("box " + std::to_string(width));
        const std::vector<std::string> lines = greedy_lines(words, width, font.f);
        for (int box_lines : {0, 3}) {
            SCOPED_TRACE(box_lines ? "three lines and an ellipsis" : "all of it");
            const int shown = box_lines ? box_lines : int(lines.size());
            // With three lines there must be a fourth, or nothing would be left to cut. For the
            // whole text the check holds by itself.
            ASSERT_GT(int(lines.size()), shown - (box_lines ? 0 : 1));
            // The text starts at x 3, which leaves 17 pixels to the right of the box. Ink that
            // strays past the box by less than that shows in the comparison instead of being
            // clipped.
            const int32_t side = width + 20;
            EpdCanvas *wrapped = nullptr, *by_line = nullptr;
            ASSERT_EQ(epd_canvas_new(side, shown * line + 4, EPD_PORTRAIT, &wrapped), EPD_OK);
            ASSERT_EQ(epd_canvas_new(side, shown * line + 4, EPD_PORTRAIT, &by_line), EPD_OK);
            EpdTextResult r;
            epd_text_result_init(&r);
            ASSERT_EQ(epd_canvas_text_box(wrapped, 3, 2, width, shown * line, EPD_ALIGN_LEFT,
                                          box_lines ? EPD_TEXT_ELLIPSIS : 0, text.c_str(), -1, font.f,
                                          EPD_BLACK, EPD_NONE, &r),
                      EPD_OK);
            EXPECT_EQ(r.lines, shown);
            EXPECT_EQ(r.cut, box_lines ? 1 : 0);
            size_t start = 0;
            for (int i = 0; i < shown; i++) {
                // A greedy line is an exact piece of the text, since both join words by one space.
                // Searching from the end of the previous line skips the space at a break and finds
                // the rest of a cut word right where it stands.
                const size_t at = text.find(lines[size_t(i)], start);
                ASSERT_NE(at, std::string::npos);
                start = at;
                if (box_lines && i == shown - 1) {
                    // The last line: as much of the rest as fits with its ellipsis.
                    EpdTextResult last;
                    epd_text_result_init(&last);
                    // Height 0 asks for a single line here, and the text runs on to its end, so
                    // the call itself decides how much fits before the ellipsis.
                    ASSERT_EQ(epd_canvas_text_box(by_line, 3, 2 + i * line, width, 0, EPD_ALIGN_LEFT, EPD_TEXT_ELLIPSIS,
                                                  text.c_str() + start, -1, font.f, EPD_BLACK, EPD_NONE, &last),
                              EPD_OK);
                    EXPECT_EQ(last.cut, 1);
                    EXPECT_LE(last.width, width);
                    // last.used counts from where this line starts, r.used from the start of the
                    // whole text, hence the sum.
                    EXPECT_EQ(size_t(r.used), start + size_t(last.used));
                    std::string more = text.substr(start, next_grapheme(text, start + size_t(last.used)) - start);
                    EXPECT_GT(epd_text_width((more + "…").c_str(), -1, font.f), width) << "one grapheme more fits";
                } else {
                    epd_canvas_text(by_line, 3, 2 + i * line, lines[size_t(i)].c_str(), -1, font.f, EPD_BLACK, EPD_NONE);
                }
                start += lines[size_t(i)].size();
            }
            if (!box_lines) {
                EXPECT_EQ(size_t(r.used), text.size());
            }
            EXPECT_TRUE(planes(wrapped) == planes(by_line));
            epd_canvas_free(wrapped);
            epd_canvas_free(by_line);
        }
    }
}

}  // namespace
