/* SIGINT, SIGTERM and SIGHUP ask a program to stop: the panel it watches gives up a busy
 * wait within a second, and the program puts it to sleep and releases it. Any of them
 * again, a second or more after the first, ends the program at once; one sooner changes
 * nothing (timeout(1) and a terminal's Ctrl-C deliver one stop as two signals, to the
 * process and to its group, a moment apart). SIGPIPE is ignored: a reader of the program's
 * lines that goes away shows as a failed write, so the panel is still put to sleep. */
#ifndef EPD_STOP_SIGNALS_H
#define EPD_STOP_SIGNALS_H

#include <signal.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "epd_core.h"

namespace epd_stop_signals {

/* What the handler and the program share. The handler runs to its end before the program
 * goes on, so a panel it sees is not freed under it. */
struct State {
    volatile sig_atomic_t requested = 0;
    struct timespec first_at = {};  // written once, before `requested` is set
    std::atomic<EpdPanel *> watched{nullptr};
};
static_assert(std::atomic<EpdPanel *>::is_always_lock_free, "a signal handler reads it");

inline State &state()
{
    static State s;
    return s;
}

inline bool a_second_since_first(const struct timespec &now)
{
    const struct timespec &first = state().first_at;
    const long long ns = (long long)(now.tv_sec - first.tv_sec) * 1000000000LL + (now.tv_nsec - first.tv_nsec);
    return ns >= 1000000000LL;
}

inline void on_signal(int signal_number)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    State &s = state();
    if (!s.requested) {
        s.first_at = now;
        s.requested = 1;
        epd_panel_request_stop(s.watched.load());  // null: nothing
        return;
    }
    if (a_second_since_first(now)) {
        signal(signal_number, SIG_DFL);
        raise(signal_number);  // delivered when the handler returns: the default, an end
    }
}

}  // namespace epd_stop_signals

inline void stop_signals_install(void)
{
    epd_stop_signals::state();  // made before a handler may need it
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = epd_stop_signals::on_signal;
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

/* The panel a stop is passed on to, or null: none. Set it before showing, and back to null
 * before the panel is freed. A stop asked before there was a panel reaches it here. */
inline void stop_signals_watch(EpdPanel *panel)
{
    epd_stop_signals::State &s = epd_stop_signals::state();
    s.watched.store(panel);
    if (panel != nullptr && s.requested) {
        epd_panel_request_stop(panel);
    }
}

/* Nonzero once a stop was asked for. */
inline int stop_signals_requested(void)
{
    return epd_stop_signals::state().requested;
}

#endif
