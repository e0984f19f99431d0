// The clock itself: shows the time on the panel, update after update, until it has shown
// options->updates times, a stop is requested or the panel fails.
#pragma once

#include <stdio.h>

#include "clock_options.h"
#include "clock_time.h"

// Prints each time shown as one line on `out`. Returns the exit status: 0, or 1 when the
// panel failed. The panel is put to sleep and released in every case.
int clock_run(const ClockOptions *options, const ClockTimeSource *time, int (*stop_requested)(void),
              FILE *out);
