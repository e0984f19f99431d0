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

// A canvas over planes in the pictures' column-by-column layout, `columns` wide and `rows`
// high: their columns run down the landscape picture from its top, the panel's rows from
// its bottom, so it is the panel's landscape canvas, mirrored.
int canvas_over_columns(uint8_t *bw, uint8_t *red, uint32_t bytes, int32_t columns, int32_t rows,
                        EpdCanvas **canvas)
{
    const int made = epd_canvas_new_over(bw, red, bytes, columns, rows, EPD_LANDSCAPE, canvas);
    return made == EPD_OK ? epd_canvas_set_mirror(*canvas, EPD_MIRROR_LEFT_RIGHT) : made;
}

int make_cells(ClockPanel *clock)
{
    memset(clock->cell_red, 0xFF, sizeof clock->cell_red);
    int made = EPD_OK;
    for (int i = 0; i < kClockCellImages && made == EPD_OK; i++) {
        memcpy(clock->cell_bw[i], clock_cell_image(i < 10 ? char('0' + i) : ':'), kClockCellBytes);
        made = canvas_over_columns(clock->cell_bw[i], clock->cell_red, kClockCellBytes, int32_t(kClockCellColumns),
                                   int32_t(kClockCellRows), &clock->cells[i]);
    }
    return made;
}

const EpdCanvas *cell_of(const ClockPanel *clock, char c)
{
    if (c == ':') return clock->cells[10];
    return c >= '0' && c <= '9' ? clock->cells[c - '0'] : nullptr;  // any other: blank
}

// The cells first ... last of `text` (with a font: the whole face) onto the panel's canvas
// over the base picture's white there; the box they take.
EpdRect draw_cells(ClockPanel *clock, const ClockLayout *layout, const char *text, int first, int last)
{
    const bool face = layout->font != nullptr;
    const uint32_t left = face ? kClockFaceColumn : clock_cell_column(layout, first);
    const uint32_t right = face ? kClockFaceColumn + kClockFaceColumns : clock_cell_column(layout, last) + kClockCellColumns;
    const EpdRect box = {int32_t(left), int32_t(kClockCellTop), int32_t(right - left), int32_t(kClockCellRows)};
    epd_canvas_rectangle(clock->glass, box.x, box.y, box.x + box.width - 1, box.y + box.height - 1, EPD_WHITE, 1, 1);
    if (face) {
        epd_canvas_draw(clock->glass, box.x, box.y, clock_face_drawn(layout, text), 0);
        return box;
    }
    // White leaves what is under it: a cell's blank columns keep its neighbour's ink.
    for (int cell = first; cell <= last; cell++) {
        if (const EpdCanvas *image = cell_of(clock, text[cell])) {
            epd_canvas_draw(clock->glass, int32_t(clock_cell_column(layout, cell)), box.y, image, 0);
        }
    }
    return box;
}

}  // namespace

int clock_panel_make_canvases(ClockPanel *clock)
{
    memset(clock, 0, sizeof *clock);
    memcpy(clock->red, gImage_basemap1, kClockPlaneBytes);
    int made = canvas_over_columns(clock->bw, clock->red, kClockPlaneBytes, 250, 122, &clock->picture);
    if (made == EPD_OK) made = epd_canvas_new(250, 122, EPD_LANDSCAPE, &clock->glass);
    if (made == EPD_OK) made = make_cells(clock);
    return made;
}

int clock_panel_open(ClockPanel *clock)
{
    const int made = clock_panel_make_canvases(clock);
    return made == EPD_OK ? epd_panel_open(nullptr, &clock->panel) : made;
}

EpdRect clock_panel_draw(ClockPanel *clock, const ClockLayout *layout, const char *text, bool full,
                         int first, int last)
{
    if (!full) {
        return draw_cells(clock, layout, text, first, last);
    }
    clock_picture(layout, text, clock->bw);
    lay_out(clock);
    return EpdRect{0, 0, 250, 122};
}

void clock_panel_full(ClockPanel *clock, const ClockLayout *layout, const char *text)
{
    clock_panel_draw(clock, layout, text, true, 0, 0);
    epd_panel_show(clock->panel, clock->glass, EPD_BASE, nullptr);
}

void clock_panel_partial(ClockPanel *clock, const ClockLayout *layout, const char *text, int first,
                         int last)
{
    const EpdRect box = clock_panel_draw(clock, layout, text, false, first, last);
    epd_panel_show(clock->panel, clock->glass, EPD_PARTIAL, &box);
}

void clock_panel_close(ClockPanel *clock)
{
    epd_panel_free(clock->panel);  // deep sleep, lines and SPI released
    epd_canvas_free(clock->glass);
    epd_canvas_free(clock->picture);
    for (EpdCanvas *&cell : clock->cells) {
        epd_canvas_free(cell);
        cell = nullptr;
    }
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
