// The demo's test picture as drawn into the planes: black elements in the black/white
// plane only, red ones in the red plane only, and all of it inside the canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "2in13_epd.h"
#include "demo_picture.h"
#include "demo_picture_canvas.h"
#include "epd_core.h"
#include "epd_gui.h"

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// A landscape pixel's bit in a plane of the rotation-90 canvas: 0 = ink.
bool ink(const uint8_t *plane, int x, int y)
{
    const int px = 121 - y, py = x;
    return !(plane[py * 16 + px / 8] & (0x80 >> (px % 8)));
}

class DemoPicture : public testing::Test {
protected:
    void SetUp() override
    {
        Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
        Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
        Demo_Draw_Picture();
    }
};

TEST_F(DemoPicture, BlackAndRedEachStayInTheirPlane)
{
    // Where the red elements are: the filled circle and the cells of the two red lines.
    const Box red_circle{216 - 19, 25 - 19, 216 + 18, 25 + 18};
    const Box red_text_20{40, 70, 40 + 13 * 14 - 1, 70 + 19};
    const Box red_text_24{60, 95, 60 + 9 * 17 - 1, 95 + 23};
    int black = 0, red = 0;
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            const bool in_red = red_circle.contains(x, y) || red_text_20.contains(x, y) ||
                                red_text_24.contains(x, y);
            const bool b = ink(BWimage, x, y), r = ink(RWimage, x, y);
            black += b;
            red += r;
            ASSERT_FALSE(b && r) << "black and red at " << x << "," << y;
            ASSERT_TRUE(!r || in_red) << "red outside the red elements at " << x << "," << y;
            ASSERT_TRUE(!b || !in_red) << "black inside a red element at " << x << "," << y;
        }
    }
    EXPECT_GT(black, 1000);
    EXPECT_GT(red, 1000);
}

TEST_F(DemoPicture, EverythingLiesInsideTheCanvas)
{
    int max_x = -1, max_y = -1;
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            if (ink(BWimage, x, y) || ink(RWimage, x, y)) {
                max_x = std::max(max_x, x);
                max_y = std::max(max_y, y);
            }
        }
    }
    EXPECT_EQ(max_x, 233) << "the red circle's right edge";
    EXPECT_LE(max_y, 118) << "the lowest cells, of the Font24 line";
    // The last six bits of every row hold no pixel and stay as the clear left them.
    for (int row = 0; row < 250; row++) {
        EXPECT_EQ(BWimage[row * 16 + 15] & 0x3F, 0x3F);
        EXPECT_EQ(RWimage[row * 16 + 15] & 0x3F, 0x3F);
    }
}

TEST_F(DemoPicture, FirstLineRunsFromItsStartToItsEndOnePixelUpAndLeft)
{
    EXPECT_TRUE(ink(BWimage, 4, 4));
    EXPECT_TRUE(ink(BWimage, 29, 109));
    EXPECT_FALSE(ink(BWimage, 30, 110));
}

// The picture through the core's canvas, each shape given at the pixels it covers, is the
// classic calls' picture to the bit: the core lands shapes where the classic ones land them
// one pixel up and left.
TEST_F(DemoPicture, TheCanvasTwinPaintsTheSamePlanes)
{
    Image_Init(BWimage, 122, 250, 90, 255);
    Image_Init(RWimage, 122, 250, 90, 255);
    Demo_Draw_Picture();
    EpdCanvas *canvas = nullptr;
    ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
    Demo_Draw_Picture_On_Canvas(canvas);
    for (int i = 0; i < 4000; i++) {
        // The bits of a row's last byte that hold no pixel are not the canvas's concern.
        const uint8_t pixels = i % 16 == 15 ? 0xC0 : 0xFF;
        ASSERT_EQ(epd_canvas_bw(canvas)[i] & pixels, BWimage[i] & pixels) << "byte " << i;
        ASSERT_EQ(epd_canvas_red(canvas)[i] & pixels, RWimage[i] & pixels) << "byte " << i;
    }
    epd_canvas_free(canvas);
}

}  // namespace
