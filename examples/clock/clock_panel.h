// The clock's panel, on the core: the base picture with a base refresh, the changed cells
// with one partial refresh of their box.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "clock_face.h"
#include "epd_core.h"

constexpr uint32_t kClockPlaneBytes = 4000;  // a picture plane: 250 columns of 16 bytes

struct ClockPanel {
    EpdPanel *panel;
    // The picture as the face draws it (the pictures' column-by-column layout), read through
    // a canvas over it, and the canvas of the panel's size it is drawn onto to be shown.
    uint8_t bw[kClockPlaneBytes];
    uint8_t red[kClockPlaneBytes];
    EpdCanvas *picture;
    EpdCanvas *glass;
};

// Opens the panel (lines and SPI): 0, or a negative EPD_E_... code (the panel, if any, says
// why). Nothing is sent yet.
int clock_panel_open(ClockPanel *clock);
// The base picture with `text` in its cells, with a base refresh: clears the ghosting that
// partial refreshes leave, and becomes the reference image for the next partial ones.
void clock_panel_full(ClockPanel *clock, const ClockLayout *layout, const char *text);
// The picture with `text`, cells first ... last in one box with one partial refresh, so the
// panel never shows a mix of two times.
void clock_panel_partial(ClockPanel *clock, const ClockLayout *layout, const char *text, int first,
                         int last);
// Deep sleep (after a failure, the one last attempt), then releases the lines and SPI.
void clock_panel_close(ClockPanel *clock);
// Nonzero once the panel failed (not opened, or not answering), a stop request aside.
int clock_panel_failed(const ClockPanel *clock);
// Nonzero once a stop request cut a refresh short (the panel still busy a second later).
int clock_panel_stopped(const ClockPanel *clock);
// The panel's failure, or `error` when the panel could not be made: one line on `out`, with
// what failed, lgpio's reason and what to check.
void clock_panel_say_failure(const ClockPanel *clock, int error, FILE *out);
