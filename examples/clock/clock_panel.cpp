#include <stdio.h>
#include <string.h>

#include "clock_panel.h"
#include "images.h"

namespace {

int error_of(const ClockPanel *clock)
{
    return clock->panel != nullptr ? epd_panel_error(clock->panel) : EPD_E_NO_MEMORY;
}

// The face's picture onto the panel's canvas, as the panel shows it.
void lay_out(ClockPanel *clock)
{
    epd_canvas_draw(clock->glass, 0, 0, clock->picture, 1);
}

}  // namespace

int clock_panel_open(ClockPanel *clock)
{
    memset(clock, 0, sizeof *clock);
    memcpy(clock->red, gImage_basemap1, kClockPlaneBytes);
    const int opened = epd_panel_open(nullptr, &clock->panel);
    if (opened != EPD_OK) {
        return opened;
    }
    // The pictures' columns run down the landscape picture from its top, the panel's rows
    // from its bottom: their canvas is the panel's landscape one, mirrored.
    int made = epd_canvas_new_over(clock->bw, clock->red, kClockPlaneBytes, 250, 122, EPD_LANDSCAPE,
                                   &clock->picture);
    if (made == EPD_OK) made = epd_canvas_set_mirror(clock->picture, EPD_MIRROR_LEFT_RIGHT);
    if (made == EPD_OK) made = epd_canvas_new(250, 122, EPD_LANDSCAPE, &clock->glass);
    return made;
}

void clock_panel_full(ClockPanel *clock, const ClockLayout *layout, const char *text)
{
    clock_picture(layout, text, clock->bw);
    lay_out(clock);
    epd_panel_show(clock->panel, clock->glass, EPD_BASE, nullptr);
}

void clock_panel_partial(ClockPanel *clock, const ClockLayout *layout, const char *text, int first,
                         int last)
{
    clock_picture(layout, text, clock->bw);
    lay_out(clock);
    const bool face = layout->font != nullptr;
    const uint32_t left = face ? kClockFaceColumn : clock_cell_column(layout, first);
    const uint32_t right = face ? kClockFaceColumn + kClockFaceColumns : clock_cell_column(layout, last) + kClockCellColumns;
    const EpdRect box = {int32_t(left), int32_t(kClockCellTop), int32_t(right - left), int32_t(kClockCellRows)};
    epd_panel_show(clock->panel, clock->glass, EPD_PARTIAL, &box);
}

void clock_panel_close(ClockPanel *clock)
{
    epd_panel_free(clock->panel);  // deep sleep, lines and SPI released
    epd_canvas_free(clock->glass);
    epd_canvas_free(clock->picture);
    clock->panel = nullptr;
    clock->glass = nullptr;
    clock->picture = nullptr;
}

int clock_panel_failed(const ClockPanel *clock)
{
    const int e = error_of(clock);
    return e != 0 && e != EPD_E_STOPPED;
}

int clock_panel_stopped(const ClockPanel *clock) { return error_of(clock) == EPD_E_STOPPED; }

void clock_panel_say_failure(const ClockPanel *clock, int error, FILE *out)
{
    const int failure = clock->panel != nullptr ? epd_panel_error(clock->panel) : 0;
    const int e = failure != 0 ? failure : error;
    const char *what = failure != 0 ? epd_panel_error_text(clock->panel) : epd_error_text(e);
    const char *check = epd_error_text(e);
    // A failure the panel names more closely (what it could not open) gets the check after.
    if (strncmp(what, check, strlen(check)) == 0) {
        fprintf(out, "epd_clock: %s\n", what);
    } else {
        fprintf(out, "epd_clock: %s; %s\n", what, check);
    }
}
