#include "clock_signals.h"

#include <signal.h>
#include <string.h>
#include <time.h>

#include <atomic>

namespace {

volatile sig_atomic_t stop_requested = 0;
// Read by the handler, which runs to its end before the clock goes on: a panel it sees is
// not freed under it.
std::atomic<EpdPanel *> watched{nullptr};
static_assert(std::atomic<EpdPanel *>::is_always_lock_free, "a signal handler reads it");
struct timespec first_signal_at;  // written once, before stop_requested is set

const long kSecondSignalAfterNs = 1000000000L;

bool a_second_since_first(const struct timespec &now)
{
    const long long ns = (long long)(now.tv_sec - first_signal_at.tv_sec) * 1000000000LL +
                         (now.tv_nsec - first_signal_at.tv_nsec);
    return ns >= kSecondSignalAfterNs;
}

// The first signal asks for a stop; the driver's busy wait gives up within a second. A
// later one ends the program at once, but only from a second on: timeout(1) and a
// terminal's Ctrl-C deliver one stop as two signals (to the process and to its group) a
// moment apart, and that is no request to cut the stop short.
void on_stop_signal(int signal_number)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!stop_requested) {
        first_signal_at = now;
        stop_requested = 1;
        epd_panel_request_stop(watched.load());  // null: nothing
        return;
    }
    if (a_second_since_first(now)) {
        signal(signal_number, SIG_DFL);
        raise(signal_number);  // delivered when the handler returns: the default, an end
    }
}

}  // namespace

void clock_signals_install(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    // One handler at a time for all three, so a first and a second signal cannot interleave.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
    signal(SIGPIPE, SIG_IGN);
}

void clock_signals_watch(EpdPanel *panel)
{
    watched.store(panel);
    if (panel != nullptr && stop_requested) {
        epd_panel_request_stop(panel);  // asked before there was a panel to tell
    }
}

int clock_stop_requested(void) { return stop_requested; }
