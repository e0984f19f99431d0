/* The demo's stop signals: a request to the driver, and the signal kept for the end. */
#include "demo_stop.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "2in13_epd.h"

// Keeps the first SIGINT or SIGTERM in this number, zero until then, which the run polls and
// finally dies by.
static volatile sig_atomic_t stop_signal = 0;

static void on_stop_signal(int signal_number)
{
    if (!stop_signal) {
        stop_signal = signal_number;
        EPD_Request_Stop();
    }
}

void demo_stop_install(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Neither signal can interrupt the other's handler between its test and its store.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
}

int demo_stop_requested(void)
{
    return stop_signal != 0;
}

void demo_stop_finish(void)
{
    const int signal_number = stop_signal;
    if (!signal_number) {
        return;
    }
    // Death by signal skips stdio's flush at exit, so buffered output would be lost.
    fflush(NULL);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}
