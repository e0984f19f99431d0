// The picture and digit assets: their sizes and layouts, the cells' ink, and what the panel
// shows when the driver sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "epd_sim.h"
#include "images.h"
#include "support/panel_fixture.h"

namespace {

// Bit (column-major) of an asset: byte row x, bit y, MSB first; true = ink (bit 0).
bool ink(const uint8_t *cell, int row_bytes, int x, int y)
{
    return !(cell[x * row_bytes + y / 8] & (0x80 >> (y % 8)));
}

struct Picture {
    const char *name;
    const uint8_t *bw;
    const uint8_t *red;
};
const Picture kPictures[] = {
    {"gImage_0/1", gImage_0, gImage_1},
    {"gImage_2/3", gImage_2, gImage_3},
    {"gImage_basemap0/1", gImage_basemap0, gImage_basemap1},
};

TEST(Images, DeclaredSizesMatchTheLayouts)
{
    EXPECT_EQ(sizeof gImage_0, 250u * 16);
    EXPECT_EQ(sizeof gImage_1, sizeof gImage_0);
    EXPECT_EQ(sizeof gImage_2, sizeof gImage_0);
    EXPECT_EQ(sizeof gImage_3, sizeof gImage_0);
    EXPECT_EQ(sizeof gImage_basemap0, sizeof gImage_0);
    EXPECT_EQ(sizeof gImage_basemap1, sizeof gImage_0);
    EXPECT_EQ(sizeof gImage_num1, 32u * 4);
    EXPECT_EQ(sizeof gImage_num9, 32u * 4);
    EXPECT_EQ(sizeof Num, 10u * 32 * 8);
    EXPECT_EQ(sizeof gImage_numdot, 32u * 8);
    EXPECT_EQ(sizeof gImage_white, 32u * 8);
}

TEST(Images, WhiteCellIsAllWhite)
{
    EXPECT_TRUE(std::all_of(gImage_white, gImage_white + sizeof gImage_white,
                            [](uint8_t b) { return b == 0xFF; }));
}

TEST(Images, PicturesKeepTheSixUnshownBitsOfEveryRowAtOne)
{
    for (const Picture &p : kPictures) {
        for (const uint8_t *plane : {p.bw, p.red}) {
            for (int row = 0; row < 250; row++) {
                ASSERT_EQ(plane[row * 16 + 15] & 0x3F, 0x3F) << p.name << " row " << row;
            }
        }
    }
}

TEST(Images, EachPictureHasBlackInkAndRedInk)
{
    for (const Picture &p : kPictures) {
        int black = 0;
        int red = 0;
        for (int x = 0; x < 250; x++) {
            for (int y = 0; y < 122; y++) {
                black += ink(p.bw, 16, x, y);
                red += ink(p.red, 16, x, y);
            }
        }
        // Pictures, not stray pixels: a good part of the panel in each colour.
        EXPECT_GT(black, 1000) << p.name;
        EXPECT_GT(red, 300) << p.name;
    }
}

struct Cell {
    std::string name;
    const uint8_t *data;
    int width;   // byte rows
    int height;  // bits per row
};

std::vector<Cell> digit_cells()
{
    const uint8_t *small[] = {gImage_num1, gImage_num2, gImage_num3, gImage_num4, gImage_num5,
                              gImage_num6, gImage_num7, gImage_num8, gImage_num9};
    std::vector<Cell> cells;
    for (int d = 1; d <= 9; d++) {
        cells.push_back({"gImage_num" + std::to_string(d), small[d - 1], 32, 32});
    }
    for (int d = 0; d <= 9; d++) {
        cells.push_back({"Num digit " + std::to_string(d), Num + 256 * d, 32, 64});
    }
    cells.push_back({"gImage_numdot", gImage_numdot, 32, 64});
    return cells;
}

// Ink bounding box centred within two pixels of the cell centre, and at least two pixels
// clear of every edge so neighbouring windows never join up.
TEST(Images, DigitCellsHaveCentredInkClearOfTheEdges)
{
    for (const Cell &c : digit_cells()) {
        int x0 = c.width, x1 = -1, y0 = c.height, y1 = -1;
        for (int x = 0; x < c.width; x++) {
            for (int y = 0; y < c.height; y++) {
                if (ink(c.data, c.height / 8, x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        ASSERT_GE(x1, 0) << c.name << " has no ink";
        EXPECT_NEAR((x0 + x1 + 1) / 2.0, c.width / 2.0, 2.0) << c.name;
        EXPECT_NEAR((y0 + y1 + 1) / 2.0, c.height / 2.0, 2.0) << c.name;
        EXPECT_GE(x0, 2) << c.name;
        EXPECT_LE(x1, c.width - 3) << c.name;
        EXPECT_GE(y0, 2) << c.name;
        EXPECT_LE(y1, c.height - 3) << c.name;
        // Bold enough to read at a glance: big, not a hairline.
        EXPECT_GE(y1 - y0 + 1, c.height / 2) << c.name;
    }
}

TEST(Images, DigitCellsAreAllDifferent)
{
    const std::vector<Cell> cells = digit_cells();
    for (size_t i = 0; i < cells.size(); i++) {
        for (size_t j = i + 1; j < cells.size(); j++) {
            if (cells[i].height == cells[j].height) {
                EXPECT_NE(std::memcmp(cells[i].data, cells[j].data, cells[i].width * cells[i].height / 8), 0)
                    << cells[i].name << " and " << cells[j].name;
            }
        }
    }
}

// The clock base's frame: its inner area x 10-239, y 25-90 (corners rounded with radius 5)
// is empty in both planes, and the line just outside it is black all round. Eight 28-pixel
// cells from x 13 to 236, 64 rows from y 26, fit without touching the rounding.
TEST(Images, BasemapFrameEnclosesAnEmptyInnerArea)
{
    auto clear = [](int x, int y) {
        return !ink(gImage_basemap0, 16, x, y) && !ink(gImage_basemap1, 16, x, y);
    };
    for (int x = 10; x <= 239; x++) {
        for (int y = 25; y <= 90; y++) {
            const bool in_corner = (x < 13 || x > 236) && (y < 30 || y > 85);
            if (!in_corner) {
                ASSERT_TRUE(clear(x, y)) << "(" << x << ", " << y << ")";
            }
        }
    }
    for (int x = 16; x <= 233; x++) {  // clear of the rounded corners
        EXPECT_TRUE(ink(gImage_basemap0, 16, x, 24)) << x;
        EXPECT_TRUE(ink(gImage_basemap0, 16, x, 91)) << x;
    }
    for (int y = 31; y <= 84; y++) {
        EXPECT_TRUE(ink(gImage_basemap0, 16, 9, y)) << y;
        EXPECT_TRUE(ink(gImage_basemap0, 16, 240, y)) << y;
    }
}

class ImagesOnPanel : public PanelTest {};

// Sent with the shifted-row transfer, every picture appears on the panel as its layout says:
// picture (x, y) is byte row x, bit y.
TEST_F(ImagesOnPanel, FullPicturesShowAsStored)
{
    for (const Picture &p : kPictures) {
        EPD_HW_Init();
        EPD_WhiteScreen_ALL(p.bw, p.red);
        int wrong = 0;
        for (int x = 0; x < 250; x++) {
            for (int y = 0; y < 122; y++) {
                const epd_sim::Colour want = ink(p.red, 16, x, y)  ? epd_sim::Colour::Red
                                             : ink(p.bw, 16, x, y) ? epd_sim::Colour::Black
                                                                   : epd_sim::Colour::White;
                wrong += epd_sim::landscape(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << p.name;
    }
    EXPECT_TRUE(epd_sim::findings().empty());
}

// A clock digit as a 32 x 64 window at x_start 32 (the X byte under which a Num cell's 64
// rows cover picture rows 26-89) lands upright inside the base picture's frame and leaves
// the frame alone.
TEST_F(ImagesOnPanel, NumCellInAWindowFitsInsideTheBasemapFrame)
{
    EPD_HW_Init();
    EPD_SetRAMValue_BaseMap(gImage_basemap0, gImage_basemap1);
    const uint32_t left = 60;
    EPD_Dis_Part(32, left, Num + 256 * 8, 32, 64);
    ASSERT_TRUE(epd_sim::findings().empty()) << epd_sim::findings().front();

    for (int x = 0; x < 250; x++) {
        for (int y = 0; y < 122; y++) {
            const bool in_cell = x >= int(left) && x < int(left) + 32 && y >= 26 && y < 90;
            const bool want_black = in_cell ? ink(Num + 256 * 8, 8, x - left, y - 26)
                                            : ink(gImage_basemap0, 16, x, y);
            const bool want_red = !in_cell && ink(gImage_basemap1, 16, x, y);
            const epd_sim::Colour want = want_red     ? epd_sim::Colour::Red
                                         : want_black ? epd_sim::Colour::Black
                                                      : epd_sim::Colour::White;
            ASSERT_EQ(epd_sim::landscape(x, y), want) << "(" << x << ", " << y << ")";
        }
    }
}

}  // namespace
