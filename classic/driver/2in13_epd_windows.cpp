/* Partial windows: rectangles written into the black/white RAM and shown with a partial
 * refresh, without a software reset, so the red RAM keeps the reference image. */
#include "2in13_epd.h"

#include <stddef.h>
#include <stdio.h>

#include "epd_internal.h"

namespace {

/* The controller RAM as the driver addresses it. */
const uint32_t kLastXByte = 15;
const uint32_t kLastRow = 295;

/* One window's RAM addresses; X runs downwards, mirrored against the panel's columns. */
struct Window {
    uint8_t x_first;  // X start byte (the highest)
    uint8_t x_last;   // X end byte
    uint32_t y_first;
    uint32_t y_last;
    uint32_t bytes;  // data bytes sent: height rows of the window's whole bytes
    const uint8_t *data;
};

/* Works out the window, or says on one line why it cannot be programmed. */
bool plan_window(const char *who, uint32_t x_start, uint32_t y_start, const uint8_t *data,
                 uint32_t height, uint32_t width, bool row_before, Window *w)
{
    const uint64_t x_bytes = width / 8;
    const uint64_t x_first = x_start / 8;  // counted from the panel's column 0
    const uint64_t y_first = row_before && y_start > 0 ? (uint64_t)y_start - 1 : y_start;
    const uint64_t y_last = (uint64_t)y_start + height - 1;
    if (data == NULL || height == 0 || x_bytes == 0 || x_first + x_bytes - 1 > kLastXByte ||
        y_last > kLastRow) {
        printf("%s: window at x %u, y %u of %u x %u lies outside the controller's RAM"
               " (x 0-127 in whole bytes, rows 0-295) or has no data; nothing sent\n",
               who, (unsigned)x_start, (unsigned)y_start, (unsigned)width, (unsigned)height);
        return false;
    }
    w->x_first = (uint8_t)(kLastXByte - x_first);
    w->x_last = (uint8_t)(w->x_first + 1 - x_bytes);
    w->y_first = (uint32_t)y_first;
    w->y_last = (uint32_t)y_last;
    /* Whole bytes a row, as the X window has them: with a width that is not a multiple of 8
     * the product height x width / 8 would read past the caller's rows and overrun the
     * window into the next rows. */
    w->bytes = (uint32_t)((uint64_t)height * x_bytes);
    w->data = data;
    return true;
}

void send_window(const Window &w)
{
    const EpdStep program[] = {
        cmd(kRamXWindow, {w.x_first, w.x_last}),
        cmd(kRamYWindow,
            {low_byte(w.y_first), high_byte(w.y_first), low_byte(w.y_last), high_byte(w.y_last)}),
        cmd(kRamXCounter, {w.x_first}),
        cmd(kRamYCounter, {low_byte(w.y_first), high_byte(w.y_first)}),
    };
    EpdPanel *panel = epd_classic_panel();
    epd_panel_run(panel, program);
    epd_panel_command(panel, kWriteRamBlackWhite, NULL, 0);
    epd_panel_data(panel, w.data, w.bytes);
    epd_classic_report();
}

void begin_partial(void)
{
    const EpdStep steps[] = {kResetPulse, cmd(kBorderWaveform, {kBorderPartialRefresh})};
    epd_panel_run(epd_classic_panel(), steps);
    epd_classic_report();
}

}  // namespace

void EPD_Dis_Part(uint32_t x_start, uint32_t y_start, const uint8_t *data, uint32_t height,
                  uint32_t width)
{
    Window w;
    if (!plan_window("EPD_Dis_Part", x_start, y_start, data, height, width, false, &w)) {
        return;
    }
    begin_partial();
    send_window(w);
    EPD_Part_Update();
}

/* Five windows of one size, one refresh. Each window starts a row early, so its Y window
 * spans height + 1 rows; at row 0 it starts at row 0. */
void EPD_Dis_Part_myself(uint32_t x_start1, uint32_t y_start1, const uint8_t *data1,
                         uint32_t x_start2, uint32_t y_start2, const uint8_t *data2,
                         uint32_t x_start3, uint32_t y_start3, const uint8_t *data3,
                         uint32_t x_start4, uint32_t y_start4, const uint8_t *data4,
                         uint32_t x_start5, uint32_t y_start5, const uint8_t *data5,
                         uint32_t height, uint32_t width)
{
    const uint32_t xs[5] = {x_start1, x_start2, x_start3, x_start4, x_start5};
    const uint32_t ys[5] = {y_start1, y_start2, y_start3, y_start4, y_start5};
    const uint8_t *const datas[5] = {data1, data2, data3, data4, data5};
    Window windows[5];
    for (int i = 0; i < 5; i++) {
        if (!plan_window("EPD_Dis_Part_myself", xs[i], ys[i], datas[i], height, width, true,
                         &windows[i])) {
            return;
        }
    }
    begin_partial();
    for (int i = 0; i < 5; i++) {
        send_window(windows[i]);
    }
    EPD_Part_Update();
}
