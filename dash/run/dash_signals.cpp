/*
 * Turns signals into flags for the loop to read and a byte in a pipe for its poll to wake on. Each
 * handler sets its flag before it writes, so whoever wakes by the byte finds the flag set.
 */
#include "dash_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace epd_dash {

namespace {

volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t reload_flag = 0;
std::atomic<EpdPanel *> stoppable{nullptr};
int wake_pipe[2] = {-1, -1};

void wake()
{
    const char byte = 1;
    if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) {
        // full: a wake is pending already
    }
}

void on_stop(int)
{
    stop_flag = 1;
    if (EpdPanel *p = stoppable.load()) epd_panel_request_stop(p);
    wake();
}

void on_reload(int)
{
    reload_flag = 1;
    wake();
}

}  // namespace

void install_dash_signals()
{
    // Non-blocking on both ends: a handler must not hang on a full pipe, and draining must end at
    // an empty one. If there is no pipe, both ends are -1 and the flags work alone.
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop;  // no SA_RESTART: a wait in poll ends at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = on_reload;
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void set_stoppable_panel(EpdPanel *panel) { stoppable.store(panel); }
bool stop_requested() { return stop_flag != 0; }

bool take_reload_request()
{
    char drained[64];
    // Drained before the flag is read. The other way round, a SIGHUP in between could lose its
    // byte while its flag waits unseen.
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
    if (!reload_flag) return false;
    reload_flag = 0;
    return true;
}

int signal_wake_fd() { return wake_pipe[0]; }

}  // namespace epd_dash
