// The self-test's picture and its partial windows, drawn with the paint library into
// BWimage and RWimage. The picture is made to show faults at a glance: a one-pixel frame on
// the outermost pixels, numbered rulers along all four edges, corner marks, an arrow
// pointing up, black, red and black-with-red patches, and the name of the path it took.
#pragma once

#include <stdint.h>

namespace epd_selftest {

// How the planes are laid out: for EPD_Display after EPD_HW_Init_GUI, or column by column
// for the shifted-row transfers (EPD_WhiteScreen_ALL and its kin), like the picture assets.
enum class Layout {
    Paint,
    Shifted
};

// A rectangle of the 250 x 122 landscape picture.
struct Box {
    int x, y, w, h;
};

constexpr Box kBlackPatch{52, 56, 20, 20};
constexpr Box kRedPatch{82, 56, 20, 20};
constexpr Box kBothPatch{112, 56, 20, 20};  // black in one plane, red in the other

// The windows' place, inside an outlined box that the picture leaves white: five cells of
// the five-window call side by side on rows 26-57, one wide window below them on rows
// 58-89. A window's rows are whole bytes across the panel's short side, so they start at
// 8 * (x_start / 8) - 6.
constexpr int kCells = 5;
constexpr uint32_t kCellColumns = 14;  // the windows' height: picture columns
constexpr uint32_t kCellRows = 32;     // the windows' width: picture rows
constexpr uint32_t kCellXStart = 32;
constexpr uint32_t kBandXStart = 64;
constexpr uint32_t kBandColumns = kCells * kCellColumns;
constexpr Box kCellBand{144, 26, int(kBandColumns), int(kCellRows)};
constexpr Box kWideBand{144, 58, int(kBandColumns), int(kCellRows)};
constexpr uint32_t kCellBytes = kCellColumns * kCellRows / 8;
constexpr uint32_t kBandBytes = kBandColumns * kCellRows / 8;

// The whole picture, with `name` as its title, in both planes.
void draw_test_picture(const char *name, Layout layout);

// Window contents, in the black/white plane's first bytes: cell `digit` as a black block
// with the digit in white, or blank; the wide band with its text, or blank.
void draw_cell(int digit);
void draw_blank_cell();
void draw_wide_band(bool marked);

}  // namespace epd_selftest
