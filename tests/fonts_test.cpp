// The five glyph tables: cell sizes, table layout, and the glyphs whose bytes are fixed.

#include "fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the glyph tables as raw bitmaps, without drawing anything. One list pairs each font
// record with its table and expected cell size, and the tests loop over it. Small helpers turn a
// character into a byte offset, a byte copy or single pixels. With these the tests compare table
// sizes, exact bytes, blank glyphs, unused row bits and baselines. The last test applies the size,
// blank and padding checks to the Latin-1 tables, borrowing the cell sizes from the same list.
struct FontCase {
    const char *name;
    const GuiFont *font;
    const uint8_t *table;
    size_t table_size;
    uint16_t width;
    uint16_t height;
};

// The order matters: expected_sizes and the Latin-1 cases match these entries by index. sizeof
// gives a table's byte count only while the tables are visible here as arrays, not pointers.
const FontCase kFonts[] = {
    {"Font8", &Font8, Font8_Table, sizeof Font8_Table, 5, 8},
    {"Font12", &Font12, Font12_Table, sizeof Font12_Table, 7, 12},
    {"Font16", &Font16, Font16_Table, sizeof Font16_Table, 11, 16},
    {"Font20", &Font20, Font20_Table, sizeof Font20_Table, 14, 20},
    {"Font24", &Font24, Font24_Table, sizeof Font24_Table, 17, 24},
};

// Rows start on a byte boundary, so the width rounds up: 17 pixels take (17 + 7) / 8 = 3 bytes,
// and a Font24 glyph 24 * 3 = 72.
size_t row_bytes(const GuiFont &f) { return (f.width + 7u) / 8u; }
size_t glyph_bytes(const GuiFont &f) { return f.height * row_bytes(f); }

// Where the text drawing finds character c: (c - 0x20) glyphs into the table.
const uint8_t *glyph(const GuiFont &f, char c)
{
    // c must lie in 0x20-0x7E, as nothing checks it. 'A' in Font16 is glyph 33, at byte 33 * 32 =
    // 1056.
    return f.table + static_cast<size_t>(c - 0x20) * glyph_bytes(f);
}

std::vector<uint8_t> glyph_vector(const GuiFont &f, char c)
{
    return std::vector<uint8_t>(glyph(f, c), glyph(f, c) + glyph_bytes(f));
}

bool ink(const GuiFont &f, char c, int x, int y)
{
    // The high bit is the leftmost pixel: x = 10 reads the row's second byte with mask 0x80 >> 2 =
    // 0x20.
    return (glyph(f, c)[static_cast<size_t>(y) * row_bytes(f) + static_cast<size_t>(x) / 8] &
            (0x80 >> (x % 8))) != 0;
}

// Lowest cell row with ink, -1 for none.
int lowest_ink_row(const GuiFont &f, char c)
{
    // Rows count downwards from the top, so scanning from the last row makes the first hit the
    // lowest.
    for (int y = f.height - 1; y >= 0; --y)
        for (int x = 0; x < f.width; ++x)
            if (ink(f, c, x, y)) return y;
    return -1;
}

TEST(Fonts, RecordsDescribeTheirTablesAndTheLastGlyphEndsAtTheTableEnd)
{
    // 95 glyphs times the glyph size, in kFonts order; for Font24, 95 * 72 = 6840.
    const size_t expected_sizes[] = {760, 1140, 3040, 3800, 6840};
    for (size_t i = 0; i < std::size(kFonts); ++i) {
        const FontCase &fc = kFonts[i];
        SCOPED_TRACE(fc.name);
        EXPECT_EQ(fc.font->table, fc.table);
        EXPECT_EQ(fc.font->width, fc.width);
        EXPECT_EQ(fc.font->height, fc.height);
        EXPECT_EQ(fc.table_size, expected_sizes[i]);
        // 95 glyphs, '~' the last: its glyph's end is the table's end.
        EXPECT_EQ(static_cast<size_t>(glyph(*fc.font, '~') - fc.table) + glyph_bytes(*fc.font),
                  fc.table_size);
    }
}

TEST(Fonts, TellingGlyphsOfAAreExact)
{
    struct Telling {
        const GuiFont *font;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> a16 = {0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x0F, 0x00, 0x09, 0x00, 0x19,
                                0x80, 0x19, 0x80, 0x1F, 0x80, 0x30, 0xC0, 0x30, 0xC0, 0x79, 0xE0};
    // The 22 bytes above are 11 rows of two; the remaining five rows of the cell must be blank.
    a16.resize(32, 0x00);
    std::vector<uint8_t> a20 = {0x00, 0x00, 0x00, 0x00, 0x1F, 0x80, 0x1F, 0x80, 0x03, 0x80,
                                0x06, 0xC0, 0x06, 0xC0, 0x0C, 0xC0, 0x0C, 0x60, 0x1F, 0xE0,
                                0x1F, 0xE0, 0x30, 0x30, 0x78, 0x78, 0x78, 0x78};
    a20.resize(40, 0x00);
    const Telling cases[] = {
        {&Font8, {0x60, 0x20, 0x50, 0x70, 0x88, 0xD8, 0x00, 0x00}},
        {&Font12, {0x00, 0x30, 0x10, 0x28, 0x28, 0x28, 0x7C, 0x44, 0xEE, 0x00, 0x00, 0x00}},
        {&Font16, a16},
        {&Font20, a20},
    };
    for (const Telling &t : cases) {
        SCOPED_TRACE("font height " + std::to_string(t.font->height));
        EXPECT_EQ(glyph_vector(*t.font, 'A'), t.bytes);
    }
}

TEST(Fonts, SpaceIsTheOnlyBlankGlyph)
{
    for (const FontCase &fc : kFonts) {
        SCOPED_TRACE(fc.name);
        // An int counter keeps the hex output in the failure message a number rather than a
        // character.
        for (int c = 0x20; c <= 0x7E; ++c) {
            const std::vector<uint8_t> g = glyph_vector(*fc.font, static_cast<char>(c));
            const bool blank = std::all_of(g.begin(), g.end(), [](uint8_t v) { return v == 0; });
            EXPECT_EQ(blank, c == ' ') << "character 0x" << std::hex << c;
        }
    }
}

TEST(Fonts, BitsBeyondTheCellWidthAreZeroInEveryRow)
{
    for (const FontCase &fc : kFonts) {
        SCOPED_TRACE(fc.name);
        const size_t rb = row_bytes(*fc.font);
        // A width of 11 uses 3 bits of the last byte, so padding is 0xFF >> 3 = 0x1F. A multiple
        // of 8 counts as 8 used bits, which leaves a mask of 0.
        const unsigned used = fc.width % 8 ? fc.width % 8 : 8;  // bits used in a row's last byte
        const uint8_t padding = static_cast<uint8_t>(0xFF >> used);
        for (size_t row = 0; row < fc.table_size / rb; ++row)
            ASSERT_EQ(fc.table[row * rb + rb - 1] & padding, 0)
                << "glyph 0x" << std::hex << (0x20 + row / fc.height) << ", row " << std::dec
                << row % fc.height;
    }
}

// The flat-bottomed glyphs, the fixed 'A' among them, share one baseline, and the descenders
// hang below it inside the cell rather than being pushed up onto it or cut off.
TEST(Fonts, DescendersHangBelowTheCommonBaseline)
{
    for (const FontCase &fc : kFonts) {
        SCOPED_TRACE(fc.name);
        // 'x' sets the reference row for each font, so no baseline numbers are kept here.
        const int baseline = lowest_ink_row(*fc.font, 'x');
        for (char c : std::string("AEHIKLMNXZhiklmnrxz"))
            EXPECT_EQ(lowest_ink_row(*fc.font, c), baseline) << c;
        // A larger row number is lower in the cell.
        for (char c : std::string("gjpqy")) EXPECT_GT(lowest_ink_row(*fc.font, c), baseline) << c;
    }
}

// The Latin-1 tables: 96 glyphs U+00A0-U+00FF in the same cells and layout, the no-break
// space the only blank one.
TEST(Fonts, Latin1TablesHoldNinetySixGlyphsOnlyTheNoBreakSpaceBlank)
{
    const struct {
        const FontCase &font;
        const uint8_t *table;
        size_t size;
    } cases[] = {
        {kFonts[0], Font8_Latin1_Table, sizeof Font8_Latin1_Table},
        {kFonts[1], Font12_Latin1_Table, sizeof Font12_Latin1_Table},
        {kFonts[2], Font16_Latin1_Table, sizeof Font16_Latin1_Table},
        {kFonts[3], Font20_Latin1_Table, sizeof Font20_Latin1_Table},
        {kFonts[4], Font24_Latin1_Table, sizeof Font24_Latin1_Table},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font.name);
        const size_t gb = glyph_bytes(*c.font.font), rb = row_bytes(*c.font.font);
        // This has to stop the test on a mismatch, because the loop below reads 96 glyphs and
        // would run past a shorter table.
        ASSERT_EQ(c.size, 96 * gb);
        const unsigned used = c.font.width % 8 ? c.font.width % 8 : 8;
        const uint8_t padding = static_cast<uint8_t>(0xFF >> used);
        for (size_t g = 0; g < 96; ++g) {
            // Index 0 is U+00A0, so the glyph() helper with its 0x20 offset does not fit here;
            // U+00E9 is index 73.
            const uint8_t *glyph = c.table + g * gb;
            EXPECT_EQ(std::all_of(glyph, glyph + gb, [](uint8_t v) { return v == 0; }), g == 0)
                << "U+00" << std::hex << std::uppercase << 0xA0 + g;
            for (size_t row = 0; row < c.font.height; ++row)
                ASSERT_EQ(glyph[row * rb + rb - 1] & padding, 0) << "U+00" << std::hex << 0xA0 + g;
        }
    }
}

}  // namespace
