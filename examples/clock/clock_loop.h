// The clock itself: shows the time on the panel, update after update, until it has shown
// options->updates times, a stop is requested or the panel fails.
#pragma once

#include <stdio.h>

#include "clock_options.h"
#include "clock_time.h"

struct ClockLayout;

// Prints each time shown as one line on `out`. Returns the exit status: 0, or 1 when the
// panel failed or --font's font could not be loaded (2 when its times do not fit the face
// at --size; then nothing is sent). The panel is put to sleep and released in every case.
int clock_run(const ClockOptions *options, const ClockTimeSource *time, int (*stop_requested)(void),
              FILE *out);

// clock_run with the face given.
int clock_show(const ClockOptions *options, const ClockLayout *layout, const ClockTimeSource *time,
               int (*stop_requested)(void), FILE *out);
