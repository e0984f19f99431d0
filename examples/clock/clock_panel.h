// The clock's use of the panel driver.
#pragma once

#include "clock_face.h"

// Opens the GPIO chip and SPI.
void clock_panel_open(void);
// The base picture with `text` in its cells, with a full refresh: clears the ghosting that
// partial refreshes leave, and becomes the reference image for the next partial ones.
void clock_panel_full(const ClockLayout *layout, const char *text);
// Rewrites cells first ... last in one window with one partial refresh, so the panel never
// shows a mix of two times.
void clock_panel_partial(const ClockLayout *layout, const char *text, int first, int last);
// Deep sleep, then releases the lines and SPI.
void clock_panel_close(void);
// Nonzero once the panel failed (not opened, or not answering).
int clock_panel_failed(void);
// Nonzero once a stop request cut a refresh short (the panel still busy a second later).
int clock_panel_stopped(void);
