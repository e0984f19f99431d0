// Canvas: descriptor set-up, the coordinate transform, colour encoding, clears and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "epd_gui.h"
#include "support/plane_art.h"
#include "support/scratch.h"

using epd_plane_art::Pixels;

namespace {

struct ByteChange {
    char plane;  // 'B' for BWimage, 'R' for RWimage
    int index;
    uint8_t value;
    bool operator==(const ByteChange &o) const
    {
        return plane == o.plane && index == o.index && value == o.value;
    }
};

std::ostream &operator<<(std::ostream &os, const ByteChange &c)
{
    return os << c.plane << "[" << c.index << "]=0x" << std::hex << int(c.value) << std::dec;
}

// Bytes of both planes that differ from the fill they were cleared with.
std::vector<ByteChange> ChangesFrom(uint8_t fill)
{
    std::vector<ByteChange> out;
    for (int i = 0; i < GUI_PLANE_BYTES; i++)
        if (BWimage[i] != fill) out.push_back({'B', i, BWimage[i]});
    for (int i = 0; i < GUI_PLANE_BYTES; i++)
        if (RWimage[i] != fill) out.push_back({'R', i, RWimage[i]});
    return out;
}

bool SameImage(const GuiImage &a, const GuiImage &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct PixelCase {
    const char *name;
    uint16_t rotate;                                              // given to Image_Init(BWimage, 122, 250, rotate, 255)
    int set_rotate;                                               // Gui_SetRotate afterwards, -1 for none
    int set_mirror;                                               // Gui_SetMirror afterwards, -1 for none
    uint8_t fill;                                                 // Gui_Clear before painting
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> paint;  // x, y, colour
    std::vector<ByteChange> expected;
};

TEST(GuiCanvas, PaintsTheRightBitOrNone)
{
    const std::vector<PixelCase> cases = {
        // clang-format off
        {"landscape origin is plane column 121 of row 0", 90, -1, -1, 0xFF,
         {{0, 0, GUI_BLACK}}, {{'B', 15, 0xBF}}},
        {"landscape far corner is plane column 0 of row 249", 90, -1, -1, 0xFF,
         {{249, 121, GUI_RED}}, {{'R', 249 * 16, 0x7F}}},
        {"landscape x = 250 and y = 122 are dropped", 90, -1, -1, 0xFF,
         {{250, 0, GUI_BLACK}, {0, 122, GUI_BLACK}, {250, 122, GUI_BLACK}}, {}},
        {"mirror 1 on rotation 0 maps x = 0 to column 121", 0, -1, 1, 0xFF,
         {{0, 0, GUI_BLACK}}, {{'B', 15, 0xBF}}},
        {"rotation 45 is refused and 90 stays", 90, 45, -1, 0xFF,
         {{0, 0, GUI_BLACK}}, {{'B', 15, 0xBF}}},
        {"mirror 4 is refused", 0, -1, 4, 0xFF, {{0, 0, GUI_BLACK}}, {{'B', 0, 0x7F}}},
        // The 250 x 122 size stays: x 121 lands, x 122 fails the plane test, y 122
        // lands on plane row 122, y 123 fails the size test.
        {"rotation 0 after 90 keeps the landscape size", 90, 0, -1, 0xFF,
         {{121, 5, GUI_BLACK}, {122, 5, GUI_BLACK}, {5, 122, GUI_BLACK}, {5, 123, GUI_BLACK}},
         {{'B', 5 * 16 + 15, 0xBF}, {'B', 122 * 16, 0xFB}}},
        {"colour 0x100 is white, not black", 0, -1, -1, 0x00,
         {{0, 0, 0x100}}, {{'B', 0, 0x80}, {'R', 0, 0x80}}},
        {"colour 0x1FF is white, not red", 0, -1, -1, 0x00,
         {{9, 0, 0x1FF}}, {{'B', 1, 0x40}, {'R', 1, 0x40}}},
        {"red does not clear black, black does not clear red", 0, -1, -1, 0xFF,
         {{0, 0, GUI_BLACK}, {0, 0, GUI_RED}, {1, 0, GUI_RED}, {1, 0, GUI_BLACK}},
         {{'B', 0, 0x3F}, {'R', 0, 0x3F}}},
        {"white undoes black and red", 0, -1, -1, 0xFF,
         {{0, 0, GUI_BLACK}, {0, 0, GUI_RED}, {0, 0, GUI_WHITE}}, {}},
        {"a rotation Gui_SetRotate would refuse paints nothing", 45, -1, -1, 0xFF,
         {{0, 0, GUI_BLACK}, {5, 5, GUI_BLACK}}, {}},
    };
    // clang-format on
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(c.name);
        Image_Init(BWimage, 122, 250, c.rotate, 255);
        if (c.set_rotate >= 0) Gui_SetRotate((uint16_t)c.set_rotate);
        if (c.set_mirror >= 0) Gui_SetMirror((uint8_t)c.set_mirror);
        Gui_Clear(c.fill);
        for (const auto &[x, y, colour] : c.paint) Gui_SetPixel(x, y, colour);
        EXPECT_EQ(ChangesFrom(c.fill), c.expected);
    }
}

TEST(GuiCanvas, WhiteLeavesItsNeighboursBlackAndRed)
{
    epd_plane_art::Portrait();
    for (uint16_t x = 0; x < 8; x++) Gui_SetPixel(x, 0, x % 2 ? GUI_RED : GUI_BLACK);
    Gui_SetPixel(3, 0, GUI_BLACK);  // pixel 3 black and red
    Gui_SetPixel(4, 0, GUI_WHITE);
    EXPECT_TRUE(epd_plane_art::ShowsOnly(0, 0, {"#r#*.r#r"}));
}

// Plane position of canvas (x, y) as origin + x * ex + y * ey, for each rotation on the
// 122 x 250 planes; a mirror then flips the plane column, the plane row, or both.
TEST(GuiCanvas, EveryRotationAndMirrorFollowsThePanelGeometry)
{
    struct Frame {
        uint16_t rotate;
        int ox, oy, exx, exy, eyx, eyy;
        int width, height;
    };
    const Frame frames[] = {
        {0, 0, 0, 1, 0, 0, 1, 122, 250},
        {90, 121, 0, 0, 1, -1, 0, 250, 122},
        {180, 121, 249, -1, 0, 0, -1, 122, 250},
        {270, 0, 249, 0, -1, 1, 0, 250, 122},
    };
    for (const Frame &f : frames) {
        for (int mirror = 0; mirror < 4; mirror++) {
            SCOPED_TRACE("rotate " + std::to_string(f.rotate) + " mirror " + std::to_string(mirror));
            Image_Init(RWimage, 122, 250, f.rotate, 255);
            Gui_SetMirror((uint8_t)mirror);
            ASSERT_EQ(Image.width, f.width);
            ASSERT_EQ(Image.height, f.height);
            Gui_Clear(0xFF);

            const int w = f.width, h = f.height;
            const std::vector<std::pair<int, int>> points = {
                {0, 0}, {5, 0}, {0, 9}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {17, 30}};
            std::vector<ByteChange> expected;
            uint8_t bw[GUI_PLANE_BYTES];
            std::memset(bw, 0xFF, sizeof bw);
            for (const auto &[x, y] : points) {
                Gui_SetPixel((uint16_t)x, (uint16_t)y, GUI_BLACK);
                int px = f.ox + x * f.exx + y * f.eyx;
                int py = f.oy + x * f.exy + y * f.eyy;
                if (mirror & 1) px = 121 - px;
                if (mirror & 2) py = 249 - py;
                bw[px / 8 + py * 16] &= (uint8_t) ~(0x80 >> (px % 8));
            }
            // One past the canvas on either side is dropped in every frame.
            Gui_SetPixel((uint16_t)w, 0, GUI_BLACK);
            Gui_SetPixel(0, (uint16_t)h, GUI_BLACK);
            Gui_SetPixel((uint16_t)w, (uint16_t)h, GUI_BLACK);
            for (int i = 0; i < GUI_PLANE_BYTES; i++)
                if (bw[i] != 0xFF) expected.push_back({'B', i, bw[i]});
            EXPECT_EQ(ChangesFrom(0xFF), expected);
        }
    }
}

TEST(GuiCanvas, ImageInitDescribesTheGeometry)
{
    struct Case {
        uint16_t width, height, rotate;
        uint16_t logical_w, logical_h, width_bytes;
    };
    const Case cases[] = {
        {122, 250, 90, 250, 122, 16},
        {122, 250, 0, 122, 250, 16},
        {122, 250, 180, 122, 250, 16},
        {122, 250, 270, 250, 122, 16},
        {122, 250, 45, 250, 122, 16},  // any other rotation swaps, as 90 does
        {8, 10, 0, 8, 10, 1},
        {9, 10, 0, 9, 10, 2},
        {128, 31, 0, 128, 31, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " rotate " +
                     std::to_string(c.rotate));
        Gui_SetMirror(3);
        Image_Init(RWimage, c.width, c.height, c.rotate, 0x1234);
        EXPECT_EQ(Image.buffer, RWimage);
        EXPECT_EQ(Image.width, c.logical_w);
        EXPECT_EQ(Image.height, c.logical_h);
        EXPECT_EQ(Image.mem_width, c.width);
        EXPECT_EQ(Image.mem_height, c.height);
        EXPECT_EQ(Image.color, 0x1234);
        EXPECT_EQ(Image.rotate, c.rotate);
        EXPECT_EQ(Image.mirror, 0);
        EXPECT_EQ(Image.width_bytes, c.width_bytes);
        EXPECT_EQ(Image.height_bytes, c.height);
    }
}

TEST(GuiCanvas, SmallGeometryUsesItsOwnPitch)
{
    Image_Init(BWimage, 16, 4, 0, 255);
    std::memset(BWimage, 0xAA, sizeof BWimage);
    std::memset(RWimage, 0xAA, sizeof RWimage);
    Gui_Clear(0xFF);  // only the 2 x 4 bytes of this geometry
    Gui_SetPixel(9, 3, GUI_BLACK);
    Gui_SetPixel(16, 0, GUI_BLACK);  // one past the width
    std::vector<ByteChange> expected;
    for (int i = 0; i < 8; i++) {
        expected.push_back({'B', i, uint8_t(i == 7 ? 0xBF : 0xFF)});
    }
    for (int i = 0; i < 8; i++) expected.push_back({'R', i, 0xFF});
    EXPECT_EQ(ChangesFrom(0xAA), expected);
}

TEST(GuiCanvas, ImageInitRefusesGeometryBeyondThePlanes)
{
    struct Case {
        uint16_t width, height;
        const char *line;
    };
    const Case cases[] = {
        {200, 300, "Image_Init: 200 x 300 needs 7500 bytes, the planes hold 4000; canvas left as it was\r\n"},
        {129, 250, "Image_Init: 129 x 250 needs 4250 bytes, the planes hold 4000; canvas left as it was\r\n"},
        {122, 251, "Image_Init: 122 x 251 needs 4016 bytes, the planes hold 4000; canvas left as it was\r\n"},
        {65535, 65535, "Image_Init: 65535 x 65535 needs 536862720 bytes, the planes hold 4000; canvas left as it was\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Image_Init(BWimage, 122, 250, 90, 255);
        Gui_SetMirror(2);
        const GuiImage before = Image;
        OutputCapture printed(1);
        Image_Init(RWimage, c.width, c.height, 0, 0);
        EXPECT_EQ(printed.take(), c.line);
        EXPECT_TRUE(SameImage(Image, before));
    }
    // Exactly the planes' size is taken.
    OutputCapture printed_valid(1);
    Image_Init(RWimage, 128, 250, 0, 0);
    EXPECT_EQ(printed_valid.take(), "");
    EXPECT_EQ(Image.mem_width, 128);
}

TEST(GuiCanvas, NullPointersAndAnEmptyDescriptorChangeNothing)
{
    Image_Init(BWimage, 122, 250, 90, 255);
    Gui_Clear(0xFF);
    const GuiImage before = Image;
    Image_Init(nullptr, 16, 16, 0, 0);
    Gui_SelectImage(nullptr);
    Gui_DrawBitMap(nullptr);
    EXPECT_TRUE(SameImage(Image, before));

    uint8_t source[GUI_PLANE_BYTES];
    std::memset(source, 0x00, sizeof source);
    Image.buffer = nullptr;
    Gui_DrawBitMap(source);

    // An all-zero descriptor is a 0 x 0 canvas.
    Image = GuiImage{};
    Gui_SetPixel(0, 0, GUI_BLACK);
    Gui_Clear(0x00);
    Gui_ClearWindows(0, 0, 10, 10, GUI_BLACK);
    Image.buffer = BWimage;
    Gui_DrawBitMap(source);
    EXPECT_TRUE(ChangesFrom(0xFF).empty());

    // A descriptor enlarged by hand beyond the planes copies nothing: the selected plane
    // holds only 4000 bytes (a source that large would be read past too).
    Image_Init(BWimage, 122, 250, 90, 255);
    Image.height_bytes = 251;
    Gui_DrawBitMap(source);
    Image.height_bytes = 250;
    EXPECT_TRUE(ChangesFrom(0xFF).empty());
}

TEST(GuiCanvas, ClearWritesWholeBytesOfBothPlanes)
{
    Image_Init(BWimage, 122, 250, 90, 255);
    for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x5A)}) {
        std::memset(BWimage, ~fill, sizeof BWimage);
        std::memset(RWimage, ~fill, sizeof RWimage);
        Gui_Clear(0x300 | fill);  // only the low byte counts
        EXPECT_TRUE(ChangesFrom(fill).empty()) << "fill " << int(fill);
    }
}

TEST(GuiCanvas, ClearWindowsPaintsTheHalfOpenRectangle)
{
    epd_plane_art::Landscape();
    Gui_ClearWindows(3, 2, 7, 5, GUI_BLACK);
    EXPECT_TRUE(epd_plane_art::ShowsOnly(3, 2, {"####", "####", "####"}));

    // Empty when an end is not past its start.
    epd_plane_art::Landscape();
    Gui_ClearWindows(7, 2, 7, 5, GUI_BLACK);
    Gui_ClearWindows(3, 5, 7, 2, GUI_BLACK);
    EXPECT_TRUE(epd_plane_art::Painted().empty());

    // Up to the far end of the coordinate space: the canvas from (240, 120) on, and the
    // padding bits of the rows stay as they were.
    Gui_ClearWindows(240, 120, 65535, 65535, GUI_RED);
    Pixels red;
    for (const auto &p : epd_plane_art::Painted())
        if (epd_plane_art::CanvasPixel(p.first, p.second) == 'r') red.insert(p);
    EXPECT_EQ(red, epd_plane_art::Block(240, 120, 10, 2));
    EXPECT_EQ(epd_plane_art::Painted(), red);
    EXPECT_TRUE(epd_plane_art::PaddingIs(1));

    // When the size disagrees with the rotation, x = width still lands on the planes.
    epd_plane_art::Portrait();
    Gui_SetRotate(90);
    Gui_ClearWindows(120, 0, 65535, 1, GUI_BLACK);
    std::string column;
    for (int py = 119; py <= 123; py++) column += epd_plane_art::PlanePixel(121, py);
    EXPECT_EQ(column, ".###.");
}

TEST(GuiCanvas, DrawBitMapCopiesIntoTheSelectedBuffer)
{
    Image_Init(BWimage, 122, 250, 90, 255);
    Gui_SelectImage(RWimage);
    EXPECT_EQ(Image.buffer, RWimage);
    uint8_t source[GUI_PLANE_BYTES];
    for (int i = 0; i < GUI_PLANE_BYTES; i++) source[i] = uint8_t(i * 7 + 3);
    std::memset(BWimage, 0xFF, sizeof BWimage);
    std::memset(RWimage, 0xFF, sizeof RWimage);
    Gui_DrawBitMap(source);
    EXPECT_EQ(std::memcmp(RWimage, source, sizeof source), 0);
    for (int i = 0; i < GUI_PLANE_BYTES; i++) ASSERT_EQ(BWimage[i], 0xFF) << i;

    // A smaller geometry copies only its own bytes.
    uint8_t small[40];
    std::memset(small, 0xEE, sizeof small);
    Image_Init(small, 24, 3, 0, 255);  // 3 bytes x 3 rows
    Gui_DrawBitMap(source);
    EXPECT_EQ(std::memcmp(small, source, 9), 0);
    for (int i = 9; i < 40; i++) ASSERT_EQ(small[i], 0xEE) << i;
}

}  // namespace
