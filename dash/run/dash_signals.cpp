#include "dash_signals.h"

#include <signal.h>

#include <atomic>
#include <cstring>

namespace dash {

namespace {

volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t reload_flag = 0;
std::atomic<EpdPanel *> stoppable{nullptr};

void on_stop(int)
{
    stop_flag = 1;
    if (EpdPanel *p = stoppable.load()) epd_panel_request_stop(p);
}

void on_reload(int) { reload_flag = 1; }

}  // namespace

void install_dash_signals()
{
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
    if (!reload_flag) return false;
    reload_flag = 0;
    return true;
}

}  // namespace dash
