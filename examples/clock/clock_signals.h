// SIGINT, SIGTERM and SIGHUP ask the clock to stop: a refresh under way gets a second to
// finish, then the panel is put to sleep and released. Any of them again, a second or
// more after the first, ends the program at once. SIGPIPE is ignored: a reader of the
// clock's lines that goes away ends the clock through its failed write, with the panel put
// to sleep, not the process there and then.
#pragma once

#include "epd_core.h"

void clock_signals_install(void);
// The panel a stop request is passed on to (its busy wait gives up within a second), or
// null: none. Set it before showing, and back to null before the panel is freed.
void clock_signals_watch(EpdPanel *panel);
// Nonzero once a stop was asked for.
int clock_stop_requested(void);
