/*
 * Renders a time into static buffers and passes them to the panel driver. Open comes first and
 * close last, with a full refresh before the partial ones that build on its picture.
 */
#include "clock_panel.h"

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "images.h"

namespace {

uint8_t picture[EPD_PLANE_BYTES];
// Sized for all eight cells: 7 * 27 + 32 = 221 rows of 8 bytes.
uint8_t span[kClockMaxSpanColumns * kClockCellRowBytes];

}  // namespace

void clock_panel_open(void) { EPD_GPIO_Init(); }

void clock_panel_full(const ClockLayout *layout, const char *text)
{
    clock_picture(layout, text, picture);
    EPD_HW_Init();
    EPD_SetRAMValue_BaseMap(picture, gImage_basemap1);
}

void clock_panel_partial(const ClockLayout *layout, const char *text, int first, int last)
{
    uint32_t first_column = 0;
    const uint32_t columns = clock_span(layout, text, first, last, span, &first_column);
    // One window row is one picture column: the window's y_start is the span's first column.
    EPD_Dis_Part(kClockWindowXStart, first_column, span, columns, kClockCellRows);
}

void clock_panel_close(void)
{
    // Sent while the lines are still held.
    EPD_DeepSleep();
    Gpio_unexport();
}

int clock_panel_failed(void) { return EPD_Failed(); }

int clock_panel_stopped(void) { return EPD_Stopped(); }
