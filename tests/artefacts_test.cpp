// Pictures for people to look at, written into the build tree (artefacts/): each picture
// asset pair shown through the transfer it is meant for, and every font's character set.
// They are not goldens; the checks here are that each transfer shows its pair as stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "2in13_epd.h"
#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "fonts.h"
#include "images.h"
#include "support/panel_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the panel code against the emulator and saves what the glass shows as PNGs. One test
// sends stored picture pairs through the full, fast and base map transfers and compares each pixel
// with the assets; the other draws character sheets for each listed font, then reads every saved
// PNG back and compares it with the glass. Both look at the glass in the landscape view, 250 wide
// and 122 high.
std::string artefact(const std::string &name)
{
    fs::create_directories(EPD_ARTEFACT_DIR);
    return (fs::path(EPD_ARTEFACT_DIR) / name).string();
}

// Assets are stored column by column, 16 bytes each, top pixel in the highest bit, and a clear bit
// is ink. For x = 2, y = 11 that is byte 33, mask 0x10. A column has 128 bits for 122 pixels, so
// its last 6 are not looked at.
bool asset_ink(const uint8_t *asset, int x, int y)
{
    return !(asset[x * 16 + y / 8] & (0x80 >> (y % 8)));
}

void expect_shows(const uint8_t *bw, const uint8_t *red, const std::string &name)
{
    // Mismatches are counted so that a bad transfer gives one failure instead of thousands, and
    // the picture is still written for a look at what went wrong.
    int wrong = 0;
    for (int x = 0; x < 250; x++) {
        for (int y = 0; y < 122; y++) {
            // Red wins where both planes have ink.
            const epd_sim::Colour want = asset_ink(red, x, y)  ? epd_sim::Colour::Red
                                         : asset_ink(bw, x, y) ? epd_sim::Colour::Black
                                                               : epd_sim::Colour::White;
            wrong += epd_sim::landscape(x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0) << name;
    EXPECT_TRUE(epd_sim::write_png(artefact(name + ".png")));
}

class Artefacts : public PanelTest {};

TEST_F(Artefacts, EachPicturePairThroughItsTransfer)
{
    EPD_HW_Init();
    EPD_WhiteScreen_ALL(gImage_0, gImage_1);
    expect_shows(gImage_0, gImage_1, "gImage_0_1-full");

    EPD_HW_Init_Fast();
    EPD_WhiteScreen_ALL_Fast(gImage_2, gImage_3);
    expect_shows(gImage_2, gImage_3, "gImage_2_3-fast");

    EPD_HW_Init();
    EPD_SetRAMValue_BaseMap(gImage_basemap0, gImage_basemap1);
    expect_shows(gImage_basemap0, gImage_basemap1, "gImage_basemap-basemap");
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

TEST_F(Artefacts, EveryFontsCharacterSet)
{
    struct Sheet {
        const char *name;
        const GuiFont *font;
        int first, last;  // character codes
    };
    // Font24's ranges are split over two sheets each, without a gap or an overlap. 0x7F to 0x9F
    // are control codes and are left out.
    const Sheet sheets[] = {
        {"font8", &Font8, 0x20, 0x7E},
        {"font12", &Font12, 0x20, 0x7E},
        {"font16", &Font16, 0x20, 0x7E},
        {"font20", &Font20, 0x20, 0x7E},
        {"font24-1", &Font24, 0x20, 0x4F},
        {"font24-2", &Font24, 0x50, 0x7E},
        {"font8-latin1", &Font8, 0xA0, 0xFF},
        {"font12-latin1", &Font12, 0xA0, 0xFF},
        {"font16-latin1", &Font16, 0xA0, 0xFF},
        {"font20-latin1", &Font20, 0xA0, 0xFF},
        {"font24-latin1-1", &Font24, 0xA0, 0xCF},
        {"font24-latin1-2", &Font24, 0xD0, 0xFF},
    };
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.name);
        std::string text;
        for (int c = s.first; c <= s.last; c++) {
            if (c < 0x80) {
                text += (char)c;
            } else {  // as UTF-8
                // Two bytes are enough up to 0x7FF: 0xE9 becomes 0xC3 0xA9.
                text += (char)(0xC0 | (c >> 6));
                text += (char)(0x80 | (c & 0x3F));
            }
        }
        Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
        Gui_Clear(0xFF);
        if (s.first < 0x80) {
            Gui_Draw_Str(1, 1, text.c_str(), s.font, 0xFF, GUI_BLACK);
        } else {
            const uint32_t laid_out = Gui_Draw_Text_Wrapped(1, 1, 249, 121, text.c_str(), GUI_TEXT_ALL,
                                                            s.font, GUI_ALIGN_LEFT, 0xFF, GUI_BLACK);
            // Both sides count bytes, not characters: the 96 characters from 0xA0 to 0xFF make
            // 192.
            EXPECT_EQ(laid_out, text.size()) << "the sheet does not hold its characters";
        }
        EPD_HW_Init_GUI();
        EPD_Display(BWimage, RWimage);
        const std::string path = artefact(std::string(s.name) + ".png");
        ASSERT_TRUE(epd_sim::write_png(path));
        std::vector<epd_sim::Colour> back;
        ASSERT_TRUE(epd_sim::read_png(path, back));
        int black = 0;
        for (int y = 0; y < 122; y++) {
            for (int x = 0; x < 250; x++) {
                // The picture read back is row by row, 250 to a row. An ASSERT here ends the whole
                // test, so later sheets are not drawn.
                ASSERT_EQ(back[y * 250 + x], epd_sim::landscape(x, y));
                black += back[y * 250 + x] == epd_sim::Colour::Black;
            }
        }
        // A blank sheet would pass the comparison above, since file and glass would agree; this
        // makes sure that something was drawn.
        EXPECT_GT(black, 100);
    }
}

}  // namespace
