// What each command of epd_dash does: check a layout, show or write one frame, or run.
#pragma once

#include "dash_options.h"

namespace epd_dash {

// The exit status: 0, 1 (the panel failed, or the frame could not be written), 2 (a bad
// layout).
int run_dash(const DashOptions &options);

}  // namespace epd_dash
