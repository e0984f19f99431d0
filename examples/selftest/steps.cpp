// The steps: every transfer path the driver has, each with the self-test's picture or its
// windows, in an order where each path starts from a known picture.
#include "steps.h"

#include <string.h>

#include "2in13_epd.h"
#include "epd_gui.h"
#include "test_picture.h"

namespace epd_selftest {
namespace {

void clear_white()
{
    EPD_HW_Init();
    EPD_WhiteScreen_White();
}

// The picture is drawn in memory before the panel is set up. Shifted makes the canvas mirrored, so
// that a plane row holds one picture column, and this layout has to stay paired with the transfer
// used here.
void full_picture()
{
    draw_test_picture("full", Layout::Shifted);
    EPD_HW_Init();
    EPD_WhiteScreen_ALL(BWimage, RWimage);
}

// The one step drawn with Layout::Paint, which leaves out the Gui_SetMirror(1) call that Shifted
// adds; set-up, layout and transfer change together.
void paint_picture()
{
    draw_test_picture("paint", Layout::Paint);
    EPD_HW_Init_GUI();
    EPD_Display(BWimage, RWimage);
}

void fast_picture()
{
    draw_test_picture("fast", Layout::Shifted);
    EPD_HW_Init_Fast();
    EPD_WhiteScreen_ALL_Fast(BWimage, RWimage);
}

// Draws nothing: BWimage still holds the "fast" picture, which the glass shows until this clear.
void fast_clear()
{
    EPD_HW_Init_Fast();
    EPD_WhiteScreen_White_Fast();
}

// The four window steps that follow change parts of this picture without another set-up or full
// transfer, so it has to run before them.
void base_map()
{
    draw_test_picture("base map", Layout::Shifted);
    EPD_HW_Init();
    EPD_SetRAMValue_BaseMap(BWimage, RWimage);
}

// The five-window call starts each window a column early: y_start is the cell's first
// column + 1.
uint32_t cell_y_start(int cell)
{
    // Neighbouring starts differ by exactly kCellColumns, so the cells touch without gap or
    // overlap: cell 0 gives kCellBand.x + 1, cell 2 gives kCellBand.x + 2 * kCellColumns + 1.
    return uint32_t(kCellBand.x) + uint32_t(cell) * kCellColumns + 1;
}

void five_windows(bool marked)
{
    static uint8_t cells[kCells][kCellBytes];
    for (int i = 0; i < kCells; i++) {
        if (marked) {
            draw_cell(i + 1);
        } else {
            draw_blank_cell();
        }
        // Each cell is drawn into the same BWimage, so it is copied out before the next pass draws
        // over it.
        memcpy(cells[i], BWimage, kCellBytes);
    }
    // The indices 0 to 4 are written out, so kCells has to be at least 5; all five windows share
    // one x start and one size.
    EPD_Dis_Part_myself(kCellXStart, cell_y_start(0), cells[0], kCellXStart, cell_y_start(1),
                        cells[1], kCellXStart, cell_y_start(2), cells[2], kCellXStart,
                        cell_y_start(3), cells[3], kCellXStart, cell_y_start(4), cells[4],
                        kCellColumns, kCellRows);
}

void one_window(bool marked)
{
    draw_wide_band(marked);
    // The start is kWideBand.x itself, without the + 1 of cell_y_start. A single window needs no
    // copy, so BWimage is sent directly.
    EPD_Dis_Part(kBandXStart, uint32_t(kWideBand.x), BWimage, kBandColumns, kCellRows);
}

// Step::action takes no arguments, so these four fix the flag: true draws the marks, false sends
// white over the same windows.
void five_windows_marked() { five_windows(true); }
void one_window_marked() { one_window(true); }
void five_windows_back() { five_windows(false); }
void one_window_back() { one_window(false); }

// Sets the panel up again through clear_white after the partial windows. Sleep comes last, and on
// a run without failures this is the only place that requests it.
void clear_and_sleep()
{
    clear_white();
    EPD_DeepSleep();
}

}  // namespace

// Order matters: each window step's text assumes what the steps before it left on the glass. A
// newline in look_for starts a new printed line, which announce() indents by two more spaces.
const Step kSteps[] = {
    {"clear: EPD_HW_Init, EPD_WhiteScreen_White",
     "the whole panel white, nothing left of what it showed before",
     clear_white},
    {"full: EPD_HW_Init, EPD_WhiteScreen_ALL",
     "the picture \"full\": a black frame on the outermost pixels,\n"
     "  rulers numbered 0-200 along the top and bottom, 50 and 100 down both sides,\n"
     "  a black square in each corner, the arrow pointing to the top edge,\n"
     "  patches black, red and \"both\" (red), an empty box on the right\n"
     "  if \"both\" is black: report red-over-black",
     full_picture},
    {"paint: EPD_HW_Init_GUI, EPD_Display",
     "the same picture named \"paint\", in the same place, frame and rulers whole\n"
     "  if it sits 8 pixels lower (an empty strip along the top, the bottom frame\n"
     "  line and ruler ticks gone): report source-offset\n"
     "  if \"both\" is black: report red-over-black",
     paint_picture},
    {"fast: EPD_HW_Init_Fast, EPD_WhiteScreen_ALL_Fast",
     "the same picture named \"fast\", in the same place, frame and rulers whole\n"
     "  if it sits 8 pixels lower (an empty strip along the top, the bottom frame\n"
     "  line and ruler ticks gone): report source-offset\n"
     "  if \"both\" is black: report red-over-black",
     fast_picture},
    {"fast clear: EPD_HW_Init_Fast, EPD_WhiteScreen_White_Fast",
     "the whole panel white",
     fast_clear},
    {"base map: EPD_HW_Init, EPD_SetRAMValue_BaseMap",
     "the same picture named \"base map\", frame and rulers whole, the box empty\n"
     "  if \"both\" is black: report red-over-black",
     base_map},
    {"partial, five windows: EPD_Dis_Part_myself",
     "five black blocks with the white digits 1-5 along the top of the box,\n"
     "  the rest as before\n"
     "  if the blocks are missing, broken or elsewhere: report reset-clears",
     five_windows_marked},
    {"partial, one window: EPD_Dis_Part",
     "under the digits a framed bar with \"one window\" in it; the digits stay\n"
     "  if the bar is missing, broken or elsewhere: report reset-clears",
     one_window_marked},
    {"partial, five windows back: EPD_Dis_Part_myself",
     "the five blocks gone, white again; the bar stays\n"
     "  if the blocks stay: report partial-diff",
     five_windows_back},
    {"partial, one window back: EPD_Dis_Part",
     "the box empty again: the picture exactly as at the base map step\n"
     "  if the bar or the blocks stay: report partial-diff",
     one_window_back},
    {"clear and sleep: EPD_HW_Init, EPD_WhiteScreen_White, EPD_DeepSleep",
     "the whole panel white, nothing of the windows left; the panel asleep",
     clear_and_sleep},
};

// Counted here because steps.h declares the array without a size; an added step is included by
// itself. The eleven entries now print as "step 1/11" to "step 11/11".
const int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);

}  // namespace epd_selftest
