// The clock's panel, on the core: the base picture with a base refresh, the changed cells
// with one partial refresh of their box.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "clock_face.h"
#include "epd_core.h"

constexpr uint32_t kClockPlaneBytes = 4000;  // a picture plane: 250 columns of 16 bytes
constexpr uint32_t kClockCellBytes = kClockCellColumns * kClockCellRowBytes;
constexpr int kClockCellImages = 11;  // the digits, then the colon

struct ClockPanel {
    EpdPanel *panel;
    // The picture as the face draws it (the pictures' column-by-column layout), read through
    // a canvas over it, and the canvas of the panel's size it is drawn onto to be shown.
    uint8_t bw[kClockPlaneBytes];
    uint8_t red[kClockPlaneBytes];
    EpdCanvas *picture;
    EpdCanvas *glass;
    // Each digit's and the colon's cell read the same way, to draw only the cells that
    // changed onto the panel's canvas.
    uint8_t cell_bw[kClockCellImages][kClockCellBytes];
    uint8_t cell_red[kClockCellBytes];
    EpdCanvas *cells[kClockCellImages];
};

// Opens the panel (lines and SPI) and makes the canvases: 0, or a negative EPD_E_... code
// (the panel, if any, says why). Nothing is sent yet.
int clock_panel_open(ClockPanel *clock);
// The canvases alone, with no panel: what an update draws, for a test to measure.
int clock_panel_make_canvases(ClockPanel *clock);
// Draws an update onto the panel's canvas: the whole picture with `text` (full), or the
// cells first ... last (with a font: the whole face) over the base picture. Returns the box
// of the canvas it changed.
EpdRect clock_panel_draw(ClockPanel *clock, const ClockLayout *layout, const char *text, bool full,
                         int first, int last);
// The base picture with `text` in its cells, with a base refresh: clears the ghosting that
// partial refreshes leave, and becomes the reference image for the next partial ones.
void clock_panel_full(ClockPanel *clock, const ClockLayout *layout, const char *text);
// The picture with `text`, cells first ... last in one box with one partial refresh, so the
// panel never shows a mix of two times.
void clock_panel_partial(ClockPanel *clock, const ClockLayout *layout, const char *text, int first,
                         int last);
// Deep sleep (after a failure, the one last attempt), then releases the lines and SPI, and
// frees the canvases.
void clock_panel_close(ClockPanel *clock);
// Nonzero once the panel failed (not opened, or not answering), a stop request aside.
int clock_panel_failed(const ClockPanel *clock);
// Nonzero once a stop request cut a refresh short (the panel still busy a second later).
int clock_panel_stopped(const ClockPanel *clock);
// The panel's failure, or `error` when the panel could not be made: one line on `out`, with
// what failed, lgpio's reason and what to check.
void clock_panel_say_failure(const ClockPanel *clock, int error, FILE *out);
