// Font files that cannot be used are refused with the reason, never read forever or past
// their end; the fallback chain refuses loops; a font whose own sign for a missing
// character is blank shows a box; the built-in fonts say what their text calls did; the
// C++ layer's loaded fonts work wherever the built-in ones do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "epd2in13.hpp"
#include "support/pillow_text.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the next call can open it and find every byte. An empty vector still leaves a file, of
// length zero.
void write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Each case goes through epd_font_load, and where its path is a regular file with bytes in it, the
// same bytes go through epd_font_load_memory too, so the two ways in have to agree on what is a
// font and on which sizes are allowed.
TEST(FontFiles, FilesThatAreNoUsableFontAreRefusedWithTheirReason)
{
    const std::string dir = scratch_dir();
    const std::vector<uint8_t> ttf = read_bytes(font_file("DejaVuSans.ttf"));
    // Stops here if the font could not be read: the truncated copy below takes the first 4000
    // bytes, and on a shorter vector that range would run past the end.
    ASSERT_GT(ttf.size(), 10000u);
    write(dir + "empty.ttf", {});
    // The start of a real font, so its header reads well while most of the data it points to is
    // gone. Noise fails sooner, as it does not even begin like a font.
    write(dir + "truncated.ttf", std::vector<uint8_t>(ttf.begin(), ttf.begin() + 4000));
    write(dir + "noise.ttf", std::vector<uint8_t>(5000, 0xA5));
    write(dir + "picture.ttf", read_bytes(std::string(EPD_SOURCE_DIR) + "/tests/golden/hello_c.png"));
    // Nobody ever writes to this pipe, so a loader that opened it in the ordinary blocking way
    // would hang the test. mkfifo fails on a name that exists, so the directory has to be without
    // one.
    ASSERT_EQ(mkfifo((dir + "fifo.ttf").c_str(), 0600), 0);
    const struct {
        std::string path;
        int32_t size;
        // A path with nothing behind it gives EPD_E_FILE, and something that is there but is no
        // font gives EPD_E_FONT. Sizes are refused with EPD_E_RANGE at 0, below it and one past
        // EPD_FONT_MAX_SIZE, while the maximum itself loads.
        int expected;
    } cases[] = {
        {dir + "missing.ttf", 17, EPD_E_FILE},
        {dir, 17, EPD_E_FONT},  // a directory
        {dir + "empty.ttf", 17, EPD_E_FONT},
        {dir + "truncated.ttf", 17, EPD_E_FONT},
        {dir + "noise.ttf", 17, EPD_E_FONT},
        {dir + "picture.ttf", 17, EPD_E_FONT},
        {dir + "fifo.ttf", 17, EPD_E_FONT},  // refused without waiting for a writer
        {"/dev/zero", 17, EPD_E_FONT},
        {font_file("DejaVuSans.ttf"), 0, EPD_E_RANGE},
        {font_file("DejaVuSans.ttf"), -5, EPD_E_RANGE},
        {font_file("DejaVuSans.ttf"), EPD_FONT_MAX_SIZE + 1, EPD_E_RANGE},
        {font_file("DejaVuSans.ttf"), EPD_FONT_MAX_SIZE, EPD_OK},
    };
    for (const auto &c : cases) {
        // Starts as a pointer that is not null, so the null check below can pass on a refusal only
        // if the loader itself cleared it.
        EpdFont *font = reinterpret_cast<EpdFont *>(1);
        EXPECT_EQ(epd_font_load(c.path.c_str(), c.size, &font), c.expected) << c.path << " at " << c.size;
        // Checks both directions at once: null for each refusal, and not null for a success. The
        // call after it therefore also hands null to epd_font_free, which has to accept it.
        EXPECT_EQ(font == nullptr, c.expected != EPD_OK) << c.path;
        epd_font_free(font);
        // The same bytes from memory, for the regular files.
        struct stat st;
        // The directory, the pipe and /dev/zero must not reach read_bytes: the pipe would block
        // and /dev/zero has no end. The missing file fails stat, so st is not looked at.
        const bool regular = stat(c.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        const std::vector<uint8_t> bytes = regular ? read_bytes(c.path) : std::vector<uint8_t>();
        if (!bytes.empty()) {
            font = nullptr;
            EXPECT_EQ(epd_font_load_memory(bytes.data(), bytes.size(), c.size, &font),
                      c.expected == EPD_E_FILE ? EPD_E_FONT : c.expected)
                << c.path << " in memory";
            epd_font_free(font);
        }
    }
    EpdFont *font = nullptr;
    // A null pointer is a mistake in the call and gives EPD_E_ARGUMENT, whichever parameter it is.
    // A good pointer with a length of 0 is judged as content instead and gives EPD_E_FONT, just as
    // the empty file does.
    EXPECT_EQ(epd_font_load(nullptr, 17, &font), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_font_load(font_file("DejaVuSans.ttf").c_str(), 17, nullptr), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_font_load_memory(nullptr, 10, 17, &font), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_font_load_memory(ttf.data(), 0, 17, &font), EPD_E_FONT);
    if (geteuid() != 0) {  // root reads a file of mode 000 all the same
        write(dir + "locked.ttf", ttf);
        // The mode is taken away only after the bytes are written, so the one thing wrong with
        // this file is that it cannot be opened. That makes it EPD_E_FILE, not EPD_E_FONT.
        chmod((dir + "locked.ttf").c_str(), 0);
        EXPECT_EQ(epd_font_load((dir + "locked.ttf").c_str(), 17, &font), EPD_E_FILE);
    }
}

// What a line of text inks, to tell two fonts apart.
std::vector<uint8_t> inked(const EpdFont *font)
{
    epd::Canvas canvas(250, 40);
    epd_canvas_text(canvas.handle(), 2, 2, "Hamburgefonstiv 0123", -1, font, EPD_BLACK, EPD_NONE);
    const uint8_t *bw = epd_canvas_bw(canvas.handle());
    // Copies the plane out, because the canvas that owns it is destroyed on return. Only the black
    // and white plane is needed, since the text is drawn in black.
    return std::vector<uint8_t>(bw, bw + epd_canvas_plane_bytes(250, 40, EPD_LANDSCAPE));
}

TEST(FontFiles, AFontByNameIsTheFileOfThatFamilyAndAnUnknownFamilyIsNoStandIn)
{
    const struct {
        const char *name;
        const char *file;
    } found[] = {
        {"DejaVu Sans", "DejaVuSans.ttf"},
        {"dejavu sans", "DejaVuSans.ttf"},  // families match whatever their case
        {"DejaVu Sans:bold", "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
        {"DejaVu Serif", "DejaVuSerif.ttf"},
    };
    for (const auto &c : found) {
        EpdFont *by_name = nullptr, *by_file = nullptr;
        ASSERT_EQ(epd_font_load(c.name, 15, &by_name), EPD_OK) << c.name;
        ASSERT_EQ(epd_font_load(font_file(c.file).c_str(), 15, &by_file), EPD_OK) << c.file;
        // Success alone would not show which font was found, since a substitute would load as
        // well. Equal ink from the named font and the known file does show it, and the bold case
        // would fail if the style were ignored.
        EXPECT_EQ(inked(by_name), inked(by_file)) << c.name << " draws as " << c.file;
        epd_font_free(by_name);
        epd_font_free(by_file);
    }
    const struct {
        const char *name;
        int expected;
    } refused[] = {
        {"No Such Family Anywhere", EPD_E_NO_SUCH_FONT},
        {"DejaVu Sanz:bold", EPD_E_NO_SUCH_FONT},  // a near miss is still another family
        {"nowhere.ttf", EPD_E_FILE},               // a font file's name: a path, missing
        {"", EPD_E_ARGUMENT},
    };
    for (const auto &c : refused) {
        // Not null at first, so that a refusal which left the pointer untouched would be caught.
        EpdFont *font = reinterpret_cast<EpdFont *>(1);
        EXPECT_EQ(epd_font_load(c.name, 15, &font), c.expected) << c.name;
        EXPECT_EQ(font, nullptr) << c.name;
    }
    // A generic family is whatever the system maps it to: some font, drawn.
    EpdFont *mono = nullptr;
    ASSERT_EQ(epd_font_load("monospace", 15, &mono), EPD_OK);
    // Which file this is differs between systems, so the test asks only that the text has some
    // width.
    EXPECT_GT(epd_text_width("abc", -1, mono), 0);
    epd_font_free(mono);
    // The C++ call takes names the same way.
    epd::LoadedFont bold = epd::load_font("DejaVu Sans:bold", 15);
    ASSERT_TRUE(bold) << epd::describe(bold.error());
    EXPECT_EQ(epd::load_font("No Such Family Anywhere", 15).error(), epd::Error::NoSuchFont);
}

TEST(FontFiles, ABitmapFontLoadsAtItsSizeNearestTheOneAsked)
{
    // The file has a single size of 13 pixels, so 13, 9 and 20 must all give the same cells: 3 x 6
    // = 18 pixels wide and 13 high. The size asked for does not scale them.
    for (int32_t asked : {13, 9, 20}) {
        EpdFont *font = nullptr;
        ASSERT_EQ(epd_font_load(font_file("6x13.pcf.gz").c_str(), asked, &font), EPD_OK) << asked;
        EXPECT_EQ(epd_text_width("abc", -1, font), 18) << "three cells of six";
        EXPECT_EQ(epd_font_height(font), 13);
        epd_font_free(font);
    }
}

TEST(FontFiles, AFontThatCannotDrawAsAskedSaysSoInItsNotes)
{
    // 6x13 has one strike, 13 pixels: a pixel or two off is no news, a third off is.
    const struct {
        const char *file;
        int32_t size;
        uint32_t notes;
    } cases[] = {
        {"6x13.pcf.gz", 13, 0},
        {"6x13.pcf.gz", 14, 0},
        {"6x13.pcf.gz", 11, 0},
        {"6x13.pcf.gz", 9, EPD_NOTE_FONT_SIZE},
        {"6x13.pcf.gz", 20, EPD_NOTE_FONT_SIZE},
        {"DejaVuSans.ttf", 9, 0},  // outlines draw at any size
        {"NotoColorEmoji.ttf", 16, EPD_NOTE_FONT_SIZE | EPD_NOTE_COLOUR_FONT},
    };
    for (const auto &c : cases) {
        EpdFont *font = nullptr;
        ASSERT_EQ(epd_font_load(font_file(c.file).c_str(), c.size, &font), EPD_OK)
            << c.file << " (package fonts-noto-color-emoji for the colour font)";
        // Notes are bits that can be set together, as the colour font shows with two at once. They
        // do not make the load fail: each case here returns EPD_OK.
        EXPECT_EQ(epd_font_notes(font), c.notes) << c.file << " at " << c.size;
        EXPECT_EQ(epd::load_font(font_file(c.file).c_str(), c.size).notes(), c.notes) << "C++";
        epd_font_free(font);
    }
    EXPECT_EQ(epd_font_notes(epd_font(12)), 0u);
    EXPECT_EQ(epd_font_notes(nullptr), 0u);
    EXPECT_NE(std::string(epd_note_text(EPD_NOTE_FONT_SIZE)), "");
    EXPECT_NE(std::string(epd_note_text(EPD_NOTE_COLOUR_FONT)), epd_note_text(EPD_NOTE_FONT_SIZE));
    // The text call takes one note at a time. Two bits together give an empty string, so a caller
    // has to split the bits and ask for each.
    EXPECT_EQ(std::string(epd_note_text(EPD_NOTE_FONT_SIZE | EPD_NOTE_COLOUR_FONT)), "");
}

TEST(FontFiles, FallbackChainsEndAndNeverComeBack)
{
    EpdFont *a, *b, *c;
    const std::string path = font_file("DejaVuSans.ttf");
    ASSERT_EQ(epd_font_load(path.c_str(), 12, &a), EPD_OK);
    ASSERT_EQ(epd_font_load(path.c_str(), 12, &b), EPD_OK);
    ASSERT_EQ(epd_font_load(path.c_str(), 12, &c), EPD_OK);
    EXPECT_EQ(epd_font_set_fallback(a, b), EPD_OK);
    EXPECT_EQ(epd_font_set_fallback(b, c), EPD_OK);
    // With a -> b -> c in place, this link would close a ring, and a search for a character that
    // none of the three has would never end.
    EXPECT_EQ(epd_font_set_fallback(c, a), EPD_E_ARGUMENT) << "c -> a -> b -> c";
    EXPECT_EQ(epd_font_set_fallback(a, a), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_font_set_fallback(a, epd_font(12)), EPD_E_ARGUMENT) << "a built-in font";
    EXPECT_EQ(epd_font_set_fallback(const_cast<EpdFont *>(epd_font(12)), a), EPD_E_ARGUMENT);
    // Null removes the link from b, which leaves a -> b. Then c -> a -> b is a chain with an end,
    // so the link refused above is accepted: the check goes by the links as they stand now.
    EXPECT_EQ(epd_font_set_fallback(b, nullptr), EPD_OK);
    EXPECT_EQ(epd_font_set_fallback(c, a), EPD_OK) << "the chain ends at b now";
    EXPECT_EQ(epd_font_is_loaded(a), 1);
    EXPECT_EQ(epd_font_is_loaded(epd_font(8)), 0);
    epd_font_free(const_cast<EpdFont *>(epd_font(8)));  // nothing
    // c still has a as its fallback when a is freed, so freeing c last must cope with a fallback
    // that has already gone.
    epd_font_free(a);
    epd_font_free(b);
    epd_font_free(c);
}

// A BDF font of two letters whose default character, the sign for a missing one, is blank.
const char kBdf[] =
    "STARTFONT 2.1\nFONT -test-box-medium-r-normal--8-80-75-75-c-60-iso10646-1\nSIZE 8 75 75\n"
    "FONTBOUNDINGBOX 6 8 0 -1\nSTARTPROPERTIES 5\nDEFAULT_CHAR 32\nFONT_ASCENT 7\nFONT_DESCENT 1\n"
    "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 3\n"
    "STARTCHAR space\nENCODING 32\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 5 7 0 0\nBITMAP\n20\n50\n88\n88\nF8\n88\n88\nENDCHAR\n"
    "STARTCHAR B\nENCODING 66\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 5 7 0 0\nBITMAP\nF0\n88\n88\nF0\n88\n88\nF0\nENDCHAR\n"
    "ENDFONT\n";

TEST(FontFiles, AMissingCharacterWhoseSignIsBlankIsAHollowBox)
{
    EpdFont *font = nullptr;
    // The array ends with the string's terminating zero, which is no part of the font file, hence
    // the - 1.
    ASSERT_EQ(epd_font_load_memory(kBdf, sizeof kBdf - 1, 8, &font), EPD_OK);
    epd::Canvas canvas(60, 20);
    EpdTextResult r;
    epd_text_result_init(&r);
    ASSERT_EQ(epd_canvas_text_box(canvas.handle(), 0, 0, -1, 0, EPD_ALIGN_LEFT, 0, "A\uE000B", -1,
                                  font, EPD_BLACK, EPD_NONE, &r),
              EPD_OK);
    EXPECT_EQ(r.missing, 1);
    // Between A (columns 0-4) and B (six further on from the box) lies a box: a rectangle
    // of ink whose inside is clear.
    int x0 = 99, x1 = -1, y0 = 99, y1 = -1;
    // The limits start reversed, so the first inked pixel sets all four. The scan leaves out the
    // six columns of A at the left and of B at the right. With no ink at all x1 - x0 is -1 - 99 =
    // -100, and the assertion below stops the test.
    for (int y = 0; y < 20; y++)
        for (int x = 6; x < r.width - 6; x++)
            if (canvas.at(x, y) == epd::Colour::Black)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GE(x1 - x0, 2) << "a box at least three pixels wide";
    ASSERT_GE(y1 - y0, 2);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            // Compares in both directions: each pixel of the border has to be ink and each one
            // inside has to be clear, so a solid block fails as surely as a broken outline.
            const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
            EXPECT_EQ(canvas.at(x, y) == epd::Colour::Black, edge) << x << "," << y;
        }
    epd_font_free(font);
}

// ---- The built-in fonts say what they did ----

// The canvas's planes, to compare two drawings.
std::vector<uint8_t> planes(const epd::Canvas &c)
{
    const uint32_t bytes = epd_canvas_plane_bytes(c.width(), c.height(), EPD_LANDSCAPE);
    // The black and white plane followed by the red one, both of the same size, so ink of the
    // right shape in the wrong colour also counts as a difference.
    std::vector<uint8_t> v(epd_canvas_bw(c.handle()), epd_canvas_bw(c.handle()) + bytes);
    v.insert(v.end(), epd_canvas_red(c.handle()), epd_canvas_red(c.handle()) + bytes);
    return v;
}

TEST(BuiltInFontResults, TheTextBoxCallPaintsWhatTheOldCallsPaintAndSaysWhatTheyDid)
{
    const char *text = "Leicht bewölkt, am Nachmittag Schauer";
    const EpdFont *font = epd_font(12);  // cells of 7 x 12
    {
        epd::Canvas old_call, new_call;
        epd_canvas_text_aligned(old_call.handle(), 5, 5, 100, EPD_ALIGN_LEFT, text, -1, font, EPD_BLACK, EPD_NONE);
        EpdTextResult r;
        epd_text_result_init(&r);
        ASSERT_EQ(epd_canvas_text_box(new_call.handle(), 5, 5, 100, 0, EPD_ALIGN_LEFT, 0, text, -1, font, EPD_BLACK, EPD_NONE, &r), EPD_OK);
        EXPECT_EQ(planes(old_call), planes(new_call));
        // 100 / 7 leaves 14 whole cells, 98 pixels. Width counts cells while used counts bytes of
        // UTF-8: the 14 characters that fit include one ö of two bytes, so 13 + 2 = 15.
        EXPECT_EQ(r.width, 14 * 7) << "14 whole cells fit 100 pixels";
        EXPECT_EQ(r.used, 15) << "'Leicht bewölk' is 15 bytes";
        EXPECT_EQ(r.cut, 1);
        EXPECT_EQ(r.lines, 1);
    }
    {
        epd::Canvas old_call, new_call;
        const int32_t used = epd_canvas_text_wrapped(old_call.handle(), 0, 0, 120, 24, EPD_ALIGN_CENTRE, text, -1, font, EPD_BLACK, EPD_NONE);
        EpdTextResult r;
        epd_text_result_init(&r);
        ASSERT_EQ(epd_canvas_text_box(new_call.handle(), 0, 0, 120, 24, EPD_ALIGN_CENTRE, 0, text, -1, font, EPD_BLACK, EPD_NONE, &r), EPD_OK);
        EXPECT_EQ(planes(old_call), planes(new_call));
        EXPECT_EQ(r.used, used);
        // 120 / 7 gives 17 cells to a line. "Leicht bewölkt, am" would need 18, so "am" moves
        // down, and "Schauer" no longer fits behind "am Nachmittag". The box is 24 high, two lines
        // of 12, so the text is cut there; the width reported is that of the wider line.
        EXPECT_EQ(r.lines, 2);  // "Leicht bewölkt," (15 cells) and "am Nachmittag" (13)
        EXPECT_EQ(r.width, 15 * 7);
        EXPECT_EQ(r.cut, 1);
    }
    {
        // With an ellipsis: the last line ends with dots, drawn as text of its own.
        epd::Canvas expected, new_call;
        epd_canvas_text(expected.handle(), 0, 0, "Leicht bewölkt, am", -1, font, EPD_BLACK, EPD_NONE);
        epd_canvas_text(expected.handle(), 0, 12, "Nachmittag Schau...", -1, font, EPD_BLACK, EPD_NONE);
        EpdTextResult r;
        epd_text_result_init(&r);
        // Without the added words the second line, "Nachmittag Schauer", would be 18 cells and fit
        // in 133 / 7 = 19, and nothing would be cut. With them the line has to give way to the
        // dots: 16 cells of text and 3 of dots.
        const std::string longer = std::string(text) + " und Wind";  // lines of 19 cells
        ASSERT_EQ(epd_canvas_text_box(new_call.handle(), 0, 0, 133, 24, EPD_ALIGN_LEFT, EPD_TEXT_ELLIPSIS, longer.c_str(), -1, font, EPD_BLACK, EPD_NONE, &r), EPD_OK);
        EXPECT_EQ(planes(expected), planes(new_call));
        EXPECT_EQ(r.lines, 2);
        EXPECT_EQ(r.cut, 1);
        EXPECT_EQ(r.width, 19 * 7);
        // The dots count towards the width but not towards used, which stays an offset into the
        // caller's own text, so the caller can go on from there.
        EXPECT_EQ(longer.substr(0, size_t(r.used)), "Leicht bewölkt, am Nachmittag Schau");
    }
    {
        EpdTextResult r;
        epd_text_result_init(&r);
        epd::Canvas c;
        ASSERT_EQ(epd_canvas_text_box(c.handle(), 200, 0, -1, 0, EPD_ALIGN_LEFT, 0, "12 \u20AC", -1, font, EPD_BLACK, EPD_NONE, &r), EPD_OK);
        EXPECT_EQ(r.missing, 1) << "no euro sign in the built-in fonts";
        EXPECT_EQ(r.cut, 0) << "four cells from 200 end before the edge";
        // With a width of -1 only the canvas limits the line. The missing sign still takes a cell,
        // so four cells of 7 are 28 pixels: from 200 they end at 228 and fit, from 230 they end at
        // 258 and do not.
        ASSERT_EQ(epd_canvas_text_box(c.handle(), 230, 0, -1, 0, EPD_ALIGN_LEFT, 0, "12 \u20AC", -1, font, EPD_BLACK, EPD_NONE, &r), EPD_OK);
        EXPECT_EQ(r.cut, 1) << "past the canvas's edge";
    }
}

// ---- The C++ layer ----

TEST(CxxLoadedFonts, LoadedFontsWorkWhereverBuiltInOnesDo)
{
    epd::LoadedFont missing = epd::load_font("/nonexistent/font.ttf", 17);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), epd::Error::FileUnreadable);
    epd::Canvas canvas;
    EXPECT_EQ(canvas.text(0, 0, "x", missing), epd::Error::BadArgument) << "a font that failed draws nothing";

    epd::LoadedFont sans = epd::load_font(font_file("DejaVuSans.ttf").c_str(), 17);
    ASSERT_TRUE(sans) << epd::describe(sans.error());
    epd::LoadedFont devanagari = epd::load_font(font_file("NotoSansDevanagari-Regular.ttf").c_str(), 17);
    // DejaVu Sans leads and the second font is asked for what it lacks. The mixed line further
    // down relies on this link to come out with no character missing.
    ASSERT_EQ(sans.set_fallback(devanagari), epd::Error::None);
    EXPECT_EQ(canvas.text(0, 0, "Grüße", sans), epd::Error::None);
    EXPECT_EQ(canvas.text(0, 20, 250, epd::Align::Right, "12 °C", sans), epd::Error::None);
    const std::string_view text = "Leicht bewölkt, am Nachmittag Schauer, abends klar.";
    const std::string_view rest = canvas.wrapped_text(0, 40, 120, 2 * sans.line_height(), epd::Align::Left, text, sans);
    // Something has to be left over, and less than the whole text, which shows that the two lines
    // took some of it and that the call returned the part it did not draw.
    EXPECT_FALSE(rest.empty());
    EXPECT_LT(rest.size(), text.size());
    const epd::TextResult r = canvas.text({0, 90, 100, 0, epd::Align::Left, true}, "नमस्ते दुनिया, hello world", sans);
    EXPECT_EQ(r.error, epd::Error::None);
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.missing, 0);
    EXPECT_LE(r.width, 100);
    EXPECT_FALSE(r.rest.empty());
    EXPECT_GT(epd::Canvas::text_width("Grüße", sans), 0);
    EXPECT_GT(epd::Canvas::ink_bounds("Grüße", sans).width, 0);
    // Moved, the font goes with it.
    epd::LoadedFont moved = std::move(sans);
    EXPECT_TRUE(moved);
    // The move has to leave the source empty, or both objects would hold the same font and free it
    // twice.
    EXPECT_FALSE(sans);  // NOLINT: looked at on purpose
}

}  // namespace
