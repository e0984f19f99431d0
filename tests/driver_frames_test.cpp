// Full-frame transfers: the shifted-row transform, the byte streams of the four
// operations, and that both layouts show the same picture the right way round.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "2in13_epd.h"
#include "epd_commands.h"
#include "epd_gui.h"
#include "support/panel_fixture.h"
#include "support/traffic.h"

namespace {

using Row = std::array<uint8_t, 16>;
using Plane = std::vector<uint8_t>;

// The fill reaches bytes 1 to 14; the two end bytes are set apart because the shift treats the
// ends of a row differently from its middle.
Row row_of(uint8_t fill, uint8_t first, uint8_t last)
{
    Row r;
    r.fill(fill);
    r[0] = first;
    r[15] = last;
    return r;
}

TEST(ShiftRow, SixFillBitsThenTheFirst122Bits)
{
    struct Case {
        const char *name;
        Row in;
        int complemented;
        Row out;
    };
    // The output is six 1 bits followed by input bits 0 to 121, and the complement is taken last,
    // over the fill bits too. An all-black row therefore starts with 11111100, which is FC, and
    // complemented with 00000011, which is 03. Column 0 moves to bit 6, so clearing it turns the
    // first byte into FD. In the last case the input's final six bits are 0 and leave no trace in
    // the output.
    const Case cases[] = {
        {"white", row_of(0xFF, 0xFF, 0xFF), 0, row_of(0xFF, 0xFF, 0xFF)},
        {"black", row_of(0x00, 0x00, 0x00), 0, row_of(0x00, 0xFC, 0x00)},
        {"black complemented", row_of(0x00, 0x00, 0x00), 1, row_of(0xFF, 0x03, 0xFF)},
        {"column 0 black", row_of(0xFF, 0x7F, 0xFF), 0, row_of(0xFF, 0xFD, 0xFF)},
        {"columns 122-127 dropped", row_of(0xFF, 0xFF, 0xC0), 0, row_of(0xFF, 0xFF, 0xFF)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Row out;
        EPD_Shift_Row(c.in.data(), out.data(), c.complemented);
        EXPECT_EQ(out, c.out);
    }
}

TEST(ShiftRow, NullRowsAreLeftAlone)
{
    // A mixed bit pattern in the output row would show a write of either all ones or all zeros.
    Row out = row_of(0x5A, 0x5A, 0x5A);
    EPD_Shift_Row(nullptr, out.data(), 0);
    EXPECT_EQ(out, row_of(0x5A, 0x5A, 0x5A));
    const Row in = row_of(0xFF, 0xFF, 0xFF);
    EPD_Shift_Row(in.data(), nullptr, 1);  // nothing to write into; must not crash
}

// Builds the expected stream with the driver's own row transform, whose bits the ShiftRow tests
// pin down. The frame tests then check which plane is sent, in which order and whether it is
// complemented.
Plane shifted(const Plane &plane, int complemented)
{
    Plane out(plane.size());
    for (int r = 0; r < EPD_HEIGHT; r++) {
        EPD_Shift_Row(&plane[r * 16], &out[r * 16], complemented);
    }
    return out;
}

// A linear congruential generator, so one seed gives the same plane on every run and different
// seeds tell the two planes apart if they are swapped. Unsigned overflow wraps by definition.
Plane pattern_plane(unsigned seed)
{
    Plane p(EPD_PLANE_BYTES);
    for (auto &b : p) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after a few
        // steps.
        b = (uint8_t)(seed >> 16);
    }
    return p;
}

class DriverFrames : public PanelTest {};

TEST_F(DriverFrames, DisplayOfWhitePlanesIsTheWhiteClearStream)
{
    // White is 0xFF in both planes in memory. The red one goes out complemented, as 0x00, which is
    // what the white clear writes to the red RAM.
    const Plane white(EPD_PLANE_BYTES, 0xFF);
    EPD_HW_Init_GUI();
    // Drops the set-up traffic, so that the two recordings hold nothing but the transfers and
    // their refreshes.
    epd_sim::clear_events();
    EPD_Display(white.data(), white.data());
    const auto display = epd_traffic::collapse(epd_traffic::tokens());
    epd_sim::clear_events();
    EPD_WhiteScreen_White();
    EXPECT_EQ(display, epd_traffic::collapse(epd_traffic::tokens()));
}

TEST_F(DriverFrames, DisplaySendsBwAsItIsAndRedComplemented)
{
    const Plane bw = pattern_plane(1), red = pattern_plane(2);
    EPD_HW_Init_GUI();
    EPD_Display(bw.data(), red.data());
    EXPECT_EQ(epd_traffic::data_after(kWriteRamBlackWhite), bw);
    // In memory a 0 bit is red ink, on the wire a 1 bit is: a byte FE goes out as 01.
    Plane inverted = red;
    for (auto &b : inverted) {
        b = (uint8_t)~b;
    }
    EXPECT_EQ(epd_traffic::data_after(kWriteRamRed), inverted);
}

TEST_F(DriverFrames, ShiftedTransfersSendTheTransformAndTheirRefresh)
{
    const Plane bw = pattern_plane(3), red = pattern_plane(4);
    struct Case {
        const char *name;
        void (*send)(const uint8_t *, const uint8_t *);
        uint8_t option;
    };
    const Case cases[] = {{"full", EPD_WhiteScreen_ALL, kUpdateFull},
                          {"fast", EPD_WhiteScreen_ALL_Fast, kUpdateFast}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts a fresh panel for each case, so the second transfer can't lean on what the first
        // one left behind.
        start(epd_sim::Config{});
        EPD_HW_Init();
        epd_sim::clear_events();
        c.send(bw.data(), red.data());
        EXPECT_EQ(epd_traffic::data_after(kWriteRamBlackWhite), shifted(bw, 0));
        EXPECT_EQ(epd_traffic::data_after(kWriteRamRed), shifted(red, 1));
        const auto tokens = epd_traffic::tokens();
        // Two commands with 4000 data bytes each, then four tokens for the refresh: its control
        // command, the option byte, the activation and the busy wait. That makes 8006.
        ASSERT_EQ(tokens.size(), 1 + 4000 + 1 + 4000 + 4u);
        EXPECT_EQ(std::vector<std::string>(tokens.end() - 4, tokens.end()),
                  epd_traffic::join({epd_traffic::command(kDisplayUpdateControl2, {c.option}),
                                     epd_traffic::command(kMasterActivation),
                                     {"busy"}}));
    }
}

TEST_F(DriverFrames, BaseMapLeavesTheShownPictureAsTheReference)
{
    const Plane bw = pattern_plane(5), red = pattern_plane(6);
    EPD_HW_Init();
    epd_sim::clear_events();
    EPD_SetRAMValue_BaseMap(bw.data(), red.data());
    EXPECT_EQ(epd_traffic::data_after(kWriteRamBlackWhite), shifted(bw, 0));
    // The red RAM is written twice, and the last argument picks the write: 0 is the red picture
    // sent before the refresh, 1 the black/white plane sent after it. The second must not be
    // complemented, as it stands for the picture now shown.
    EXPECT_EQ(epd_traffic::data_after(kWriteRamRed, 0), shifted(red, 1));
    EXPECT_EQ(epd_traffic::data_after(kWriteRamRed, 1), shifted(bw, 0)) << "the plain transform of bw";
    const auto tokens = epd_traffic::tokens();
    const size_t refresh = 1 + 4000 + 1 + 4000;
    ASSERT_EQ(tokens.size(), refresh + 5 + 1 + 4000) << "12,000 data bytes in three runs";
    // The six tokens after both planes fix the order: the refresh and its two busy waits come
    // before the red RAM is opened again. Writing the reference earlier would overwrite the red
    // picture before it was shown.
    EXPECT_EQ(std::vector<std::string>(tokens.begin() + refresh, tokens.begin() + refresh + 6),
              epd_traffic::join({epd_traffic::command(kDisplayUpdateControl2, {kUpdateBaseMap}),
                                 epd_traffic::command(kMasterActivation),
                                 {"busy", "busy"},
                                 epd_traffic::command(kWriteRamRed)}));
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

TEST_F(DriverFrames, NullPlanesSendNothing)
{
    const Plane white(EPD_PLANE_BYTES, 0xFF);
    EPD_HW_Init();
    epd_sim::clear_events();
    // Either plane may be the missing one. Both have to be checked before the first byte goes out,
    // or a null second plane would leave half a frame in the controller.
    for (auto send : {EPD_Display, EPD_WhiteScreen_ALL, EPD_WhiteScreen_ALL_Fast,
                      EPD_SetRAMValue_BaseMap}) {
        send(nullptr, white.data());
        send(white.data(), nullptr);
    }
    EXPECT_TRUE(epd_sim::events().empty());
}

// A text-free test pattern on the 250 x 122 landscape picture: a border, a diagonal, a red
// block and a different mark at each corner, so that any flip or turn shows.
char pattern(int x, int y)
{
    // The first match wins. The three characters are those of the emulator's landscape_ascii(), so
    // the rows can be compared directly.
    if (x == 0 || y == 0 || x == 249 || y == 121) return '#';
    if (x >= 3 && x < 13 && y >= 3 && y < 6) return '#';       // top left: wide bar
    if (x >= 240 && x < 243 && y >= 3 && y < 13) return 'r';   // top right: tall red bar
    if (x >= 3 && x < 6 && y >= 110 && y < 113) return '#';    // bottom left: small square
    if (x >= 230 && x < 246 && y == 117) return 'r';           // bottom right: red line
    if (x >= 150 && x < 190 && y >= 40 && y < 70) return 'r';  // red block
    // The division drops the remainder, so each row of the diagonal has two pixels: x = 10 and x =
    // 11 both give y = 5.
    if (y == x / 2 && x < 120) return '#';                     // diagonal
    return '.';
}

std::vector<std::string> pattern_ascii()
{
    std::vector<std::string> rows(122, std::string(250, '.'));
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            rows[y][x] = pattern(x, y);
        }
    }
    return rows;
}

// The picture asset layout: byte row x holds picture column x, bit k picture row k.
void pattern_assets(Plane &bw, Plane &red)
{
    // Both planes start without ink, and a pixel is inked by clearing its bit. The red line's
    // pixel at x = 230, y = 117 is in byte 230 * 16 + 14 = 3694, under the mask 0x80 >> 5 = 0x04.
    bw.assign(EPD_PLANE_BYTES, 0xFF);
    red.assign(EPD_PLANE_BYTES, 0xFF);
    for (int x = 0; x < 250; x++) {
        for (int y = 0; y < 122; y++) {
            const uint8_t bit = (uint8_t)(0x80 >> (y % 8));
            if (pattern(x, y) == '#') bw[x * 16 + y / 8] &= (uint8_t)~bit;
            if (pattern(x, y) == 'r') red[x * 16 + y / 8] &= (uint8_t)~bit;
        }
    }
}

TEST_F(DriverFrames, BothLayoutsShowTheSamePictureTheRightWayRound)
{
    // Painted planes go with EPD_HW_Init_GUI and EPD_Display. Picture assets go with EPD_HW_Init
    // and the shifted transfer. The two set-ups run the RAM's X address in opposite directions, so
    // mixing the pairs would not give the same picture.
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Gui_Clear(0xFF);
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            const char c = pattern(x, y);
            if (c != '.') Gui_SetPixel((uint16_t)x, (uint16_t)y, c == '#' ? GUI_BLACK : GUI_RED);
        }
    }
    EPD_HW_Init_GUI();
    EPD_Display(BWimage, RWimage);
    EXPECT_EQ(epd_sim::landscape_ascii(), pattern_ascii()) << "painted planes";

    Plane bw, red;
    pattern_assets(bw, red);
    EPD_HW_Init();
    EPD_WhiteScreen_ALL(bw.data(), red.data());
    EXPECT_EQ(epd_sim::landscape_ascii(), pattern_ascii()) << "picture assets";
    // One refresh for each layout, so the second comparison looks at a newly drawn picture and not
    // at the first one still showing.
    EXPECT_EQ(epd_sim::redraw_count(), 2);
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

}  // namespace
