// Draws the self-test's picture and its window contents through the paint library.
#include "test_picture.h"

#include <stdio.h>

#include "2in13_epd.h"
#include "epd_gui.h"
#include "fonts.h"

namespace epd_selftest {
namespace {

constexpr int kWidth = EPD_HEIGHT;  // landscape: 250 across
constexpr int kHeight = EPD_WIDTH;  // and 122 down
constexpr int kShortTick = 3;
constexpr int kLongTick = 6;  // every 50 pixels, with its number
constexpr int kCornerMark = 4;

// The landscape canvas over both planes, all white. Mirrored across the panel's short side
// a plane row holds one picture column with its top pixel first: the shifted-row layout.
void landscape_canvas(Layout layout)
{
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, GUI_WHITE);
    if (layout == Layout::Shifted) {
        Gui_SetMirror(1);
    }
    Gui_Clear(0xFF);
}

// A window's canvas: `columns` picture columns of kCellRows pixels, one plane row a column,
// top pixel first, as the window transfers send them.
void window_canvas(uint32_t columns)
{
    Image_Init(BWimage, kCellRows, (uint16_t)columns, 90, GUI_WHITE);
    Gui_SetMirror(1);
    Gui_Clear(0xFF);
}

void fill(int x, int y, int w, int h, uint16_t colour)
{
    Gui_ClearWindows((uint16_t)x, (uint16_t)y, (uint16_t)(x + w), (uint16_t)(y + h), colour);
}

void fill(const Box &b, uint16_t colour) { fill(b.x, b.y, b.w, b.h, colour); }

void outline(int x, int y, int w, int h)
{
    fill(x, y, w, 1, GUI_BLACK);
    fill(x, y + h - 1, w, 1, GUI_BLACK);
    fill(x, y, 1, h, GUI_BLACK);
    fill(x + w - 1, y, 1, h, GUI_BLACK);
}

// Through a string: the paint library's number call draws nothing for 0.
void number(int x, int y, int value)
{
    char text[8];
    snprintf(text, sizeof text, "%d", value);
    Gui_Draw_Str((uint16_t)x, (uint16_t)y, text, &Font8, 0xFF, GUI_BLACK);
}

int number_width(int value) { return (value >= 100 ? 3 : value >= 10 ? 2
                                                                     : 1) *
                                     Font8.width; }

// Ticks every 10 pixels from each edge inwards, the long ones numbered with their
// coordinate, so a picture that moved or lost an edge shows by how much.
void rulers()
{
    for (int x = 0; x < kWidth; x += 10) {
        const int len = x % 50 == 0 ? kLongTick : kShortTick;
        fill(x, 1, 1, len, GUI_BLACK);
        fill(x, kHeight - 1 - len, 1, len, GUI_BLACK);
        if (x % 50 == 0) {
            const int left = x == 0 ? kShortTick + 2 : x - number_width(x) / 2;
            number(left, kLongTick + 2, x);
            number(left, kHeight - kLongTick - 2 - Font8.height, x);
        }
    }
    for (int y = 0; y < kHeight; y += 10) {
        const int len = y % 50 == 0 ? kLongTick : kShortTick;
        fill(1, y, len, 1, GUI_BLACK);
        fill(kWidth - 1 - len, y, len, 1, GUI_BLACK);
        if (y % 50 == 0 && y > 0) {
            number(kLongTick + 2, y - Font8.height / 2, y);
            number(kWidth - kLongTick - 3 - number_width(y), y - Font8.height / 2, y);
        }
    }
}

void corner_marks()
{
    const int far_x = kWidth - 1 - kCornerMark, far_y = kHeight - 1 - kCornerMark;
    fill(1, 1, kCornerMark, kCornerMark, GUI_BLACK);
    fill(far_x, 1, kCornerMark, kCornerMark, GUI_BLACK);
    fill(1, far_y, kCornerMark, kCornerMark, GUI_BLACK);
    fill(far_x, far_y, kCornerMark, kCornerMark, GUI_BLACK);
}

// Points to the top edge of the picture.
void up_arrow()
{
    const int centre = 36, tip = 20, head = 9;
    for (int i = 0; i < head; i++) {
        fill(centre - i, tip + i, 2 * i + 1, 1, GUI_BLACK);
    }
    fill(centre - 2, tip + head, 5, 98 - tip - head, GUI_BLACK);
    Gui_Draw_Str(centre + 5, 60, "UP", &Font8, 0xFF, GUI_BLACK);
}

void patches()
{
    fill(kBlackPatch, GUI_BLACK);
    fill(kRedPatch, GUI_RED);
    fill(kBothPatch, GUI_BLACK);
    fill(kBothPatch, GUI_RED);
    const int label_y = kBlackPatch.y + kBlackPatch.h + 3;
    Gui_Draw_Str((uint16_t)kBlackPatch.x, (uint16_t)label_y, "black", &Font8, 0xFF, GUI_BLACK);
    Gui_Draw_Str((uint16_t)kRedPatch.x, (uint16_t)label_y, "red", &Font8, 0xFF, GUI_BLACK);
    Gui_Draw_Str((uint16_t)kBothPatch.x, (uint16_t)label_y, "both", &Font8, 0xFF, GUI_BLACK);
}

}  // namespace

void draw_test_picture(const char *name, Layout layout)
{
    landscape_canvas(layout);
    outline(0, 0, kWidth, kHeight);
    rulers();
    corner_marks();
    up_arrow();
    Gui_Draw_Str(52, 20, name, &Font16, 0xFF, GUI_BLACK);
    Gui_Draw_Str(52, 38, "self-test", &Font8, 0xFF, GUI_BLACK);
    patches();
    // The windows' box, white inside: whatever a window leaves there stands out.
    outline(kCellBand.x - 2, kCellBand.y - 2, kCellBand.w + 4, kCellBand.h + kWideBand.h + 4);
}

void draw_cell(int digit)
{
    window_canvas(kCellColumns);
    fill(0, 0, kCellColumns, kCellRows, GUI_BLACK);
    Gui_Draw_Char(2, 8, (uint8_t)('0' + digit % 10), &Font16, GUI_BLACK, GUI_WHITE);
}

void draw_blank_cell() { window_canvas(kCellColumns); }

void draw_wide_band(bool marked)
{
    window_canvas(kBandColumns);
    if (marked) {
        outline(0, 0, kBandColumns, kCellRows);
        fill(3, 3, kBandColumns - 6, 4, GUI_BLACK);
        Gui_Draw_Str(10, 14, "one window", &Font8, 0xFF, GUI_BLACK);
    }
}

}  // namespace epd_selftest
