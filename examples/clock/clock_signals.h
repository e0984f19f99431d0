// SIGINT, SIGTERM and SIGHUP ask the clock to stop: a refresh under way gets a second to
// finish, then the panel is put to sleep and released. Any of them again, a second or
// more after the first, ends the program at once.
#pragma once

void clock_signals_install(void);
// Nonzero once a stop was asked for.
int clock_stop_requested(void);
