// SIGINT, SIGTERM and SIGHUP ask the clock to stop: the refresh under way finishes, then
// the panel is put to sleep and released. A second such signal ends the program at once.
#pragma once

void clock_signals_install(void);
// Nonzero once a stop was asked for.
int clock_stop_requested(void);
