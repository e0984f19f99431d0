/*
 * Passes the clock's signal calls straight to stop_signals, keeping no state itself.
 */
#include "clock_signals.h"

#include "stop_signals.h"

void clock_signals_install(void) { stop_signals_install(); }

void clock_signals_watch(EpdPanel *panel) { stop_signals_watch(panel); }

int clock_stop_requested(void) { return stop_signals_requested(); }
