// The run: sources fetched on their schedules, frames drawn when something changed, the
// boxes that differ from the glass sent as the planner says, until --run-for has passed or
// a stop is asked for; the layout read again on SIGHUP or when its file changes.
#pragma once

#include "dash_options.h"

namespace epd_dash {

// The exit status: 0 done or stopped, 1 the panel failed, 2 the layout could not be loaded
// at the start.
int run_loop(const DashOptions &options);

}  // namespace epd_dash
