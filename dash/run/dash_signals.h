// SIGTERM and SIGINT ask the run to end (a refresh under way gets a second, then the panel
// goes to deep sleep); SIGHUP asks for the layout to be read again.
#pragma once

#include <epd_core.h>

namespace epd_dash {

void install_dash_signals();
// The panel a stop interrupts the waits of (null: none).
void set_stoppable_panel(EpdPanel *panel);
bool stop_requested();
// True once for each SIGHUP since the last call.
bool take_reload_request();
// Readable once a signal came: a wait that polls it ends, whichever thread took the signal.
int signal_wake_fd();

}  // namespace epd_dash
