// Which screen of the playlist shows at a time: a timed screen whose hours hold it, else the
// rotation of screens that show for some minutes each in turn, else none (only the widgets
// no screen names show then, as they do on every screen).
#pragma once

#include <vector>

#include "layout.h"

namespace epd_dash {

// The index of the screen that shows at `now` (seconds since the epoch, local time by TZ),
// or -1 for none.
int active_screen(const std::vector<ScreenSpec> &screens, double now);

}  // namespace epd_dash
