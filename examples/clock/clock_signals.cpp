#include "clock_signals.h"

#include <signal.h>
#include <string.h>

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_stop_signal(int) { stop_requested = 1; }

}  // namespace

void clock_signals_install(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // The driver's waits resume after a signal; the default action comes back for a
    // second signal, so a clock stuck in a minute-long busy wait can still be ended.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
}

int clock_stop_requested(void) { return stop_requested; }
