/*
 * Sets up the dashboard with its optional broker and page, then turns one loop until a stop, the
 * end of the run or a panel failure. Each turn reloads the layout if asked, gives the broker its
 * turn, steps the dashboard, reports its state and waits for the next work or a readable
 * descriptor. A layout that fails to load ends the program at the start, but during the run the
 * old dashboard stays. Once the loop has been entered, its ways out all lead through putting the
 * panel to sleep.
 */
#include "dash_loop.h"

#include <poll.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "dash_signals.h"
#include "dashboard.h"
#include "file_watch.h"
#include "mqtt_panel.h"
#ifdef EPD_DASH_WEB
#include "web_view.h"
#endif

namespace epd_dash {

namespace {

// The longest single wait: the loop looks at its signals at least this often.
constexpr double kLongestWait = 60;

void print_errors(const std::string &file, const std::vector<LayoutError> &errors, const char *lead)
{
    for (const LayoutError &e : errors) {
        if (e.at.line > 0) {
            fprintf(stderr, "%s%s:%u:%u: %s\n", lead, file.c_str(), e.at.line, e.at.column, e.message.c_str());
        } else {
            fprintf(stderr, "%s%s: %s\n", lead, file.c_str(), e.message.c_str());
        }
    }
}

// Waits until `until` on the clock, or until a descriptor is readable or a signal comes.
void wait_until(DashClock &clock, double until, const std::vector<int> &fds)
{
    std::vector<struct pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLIN, 0});
    // A time already past gives a wait of 0. With nothing due, until is infinite and is cut to
    // kLongestWait, which also keeps the milliseconds below within an int.
    const double wait = std::min(std::max(until - clock.now(), 0.0), kLongestWait);
    if (clock.is_virtual()) {
        // The sleep moves the virtual clock by the whole wait, so the poll after it gets a timeout
        // of 0 and adds no real waiting.
        clock.advance(wait);
        poll(polled.data(), polled.size(), 0);
        return;
    }
    // Rounded up: 0.4 ms left becomes 1 ms, where rounding down to 0 would make the loop spin
    // until the time comes.
    poll(polled.data(), polled.size(), int(std::ceil(wait * 1000)));
}

}  // namespace

int run_loop(const DashOptions &options)
{
    std::vector<LayoutError> errors;
    std::unique_ptr<Dashboard> dashboard = Dashboard::load(options.layout, errors, stderr);
    if (!dashboard) {
        print_errors(options.layout, errors, "");
        return 2;
    }
    std::unique_ptr<MqttPanel> mqtt;
    if (dashboard->layout().mqtt) {
        std::string why;
        mqtt = MqttPanel::open(dashboard->layout(), stderr, why);
        if (!mqtt) {
            fprintf(stderr, "epd_dash: mqtt: %s\n", why.c_str());
            return 2;
        }
    }
#ifdef EPD_DASH_WEB
    std::unique_ptr<WebView> web;
    if (options.web) {
        std::string token, why;
        if (!options.token_file.empty() && !read_token_file(options.token_file, token, why)) {
            fprintf(stderr, "epd_dash: %s\n", why.c_str());
            return 2;
        }
        // Without an address to listen on, the page can be reached from this machine only.
        const std::string host = options.listen.empty() ? "127.0.0.1" : options.listen;
        web = std::make_unique<WebView>(host, options.port, token);
        if (!web->start(why)) {
            fprintf(stderr, "epd_dash: the page: %s\n", why.c_str());
            return 1;
        }
        fprintf(stderr, "epd_dash: the page is at http://%s:%d/%s\n", host.c_str(), web->port(),
                token.empty() ? "" : "page/(the token)");
    }
#else
    if (options.web) {
        fprintf(stderr, "epd_dash: this build has no page (it needs libmicrohttpd-dev)\n");
        return 2;
    }
#endif
    // Installed before the loop's first refresh, so that a stop from then on sets a flag and the
    // loop can end in order, in place of the signal's default of killing the program.
    install_dash_signals();
    DashClock clock(DashClock::virtual_requested(), options.start);
    PanelOutput panel;
    set_stoppable_panel(panel.handle());
    FileWatch layout_watch(options.layout);
    const double end = options.run_for > 0 ? clock.now() + options.run_for : INFINITY;
    bool failed = false;
    while (!stop_requested() && clock.now() < end) {
        // Asked on its own line, so that a pending SIGHUP cannot skip it through the short circuit
        // of the || below: one load then answers both.
        const bool layout_changed = layout_watch.changed();
        if (take_reload_request() || layout_changed) {
            std::unique_ptr<Dashboard> next = Dashboard::load(options.layout, errors, stderr);
            if (next) {
                // take_over() reads the old dashboard, so it must come before the assignment,
                // which destroys that one.
                next->take_over(*dashboard);
                dashboard = std::move(next);
                MqttPanel::follow_layout(mqtt, dashboard->layout(), stderr);
                fprintf(stderr, "epd_dash: %s: read again\n", options.layout.c_str());
            } else {
                print_errors(options.layout, errors, "epd_dash: the old layout goes on: ");
            }
        }
        if (mqtt) mqtt->take(*dashboard);
        if (!dashboard->step(clock, panel)) {
            failed = !stop_requested();  // a stop cuts a refresh's wait short: no failure
            break;
        }
        if (mqtt) mqtt->report(*dashboard, clock.now());
#ifdef EPD_DASH_WEB
        if (web) web->publish(*dashboard, clock.now());
#endif
        // Gathered anew on each turn, since a reload may have replaced the sources and the broker
        // connection.
        std::vector<int> fds = dashboard->watch_fds();
        if (mqtt) fds.push_back(mqtt->wake_fd());
        if (layout_watch.fd() >= 0) fds.push_back(layout_watch.fd());
        if (signal_wake_fd() >= 0) fds.push_back(signal_wake_fd());
        wait_until(clock, std::min(dashboard->next_wake(clock.now()), end), fds);
    }
    // From here a stop signal no longer reaches the panel, so it cannot cut short the sleep that
    // follows, and no handler keeps the handle once the panel object is gone.
    set_stoppable_panel(nullptr);
    const epd::Error slept = panel.sleep();
    const Dashboard::Counts &c = dashboard->counts();
    fprintf(stderr, "epd_dash: %s; %llu full and %llu partial refreshes (%llu boxes)%s\n",
            failed ? "the panel failed" : stop_requested() ? "stopped"
                                                           : "ran its time",
            (unsigned long long)c.full, (unsigned long long)c.partial, (unsigned long long)c.boxes,
            slept == epd::Error::None ? "; the panel is asleep" : "");
    // The ?: applies to the whole || expression. A sleep that fails counts only when no stop was
    // asked for, as a stop may have cut the panel's waits short.
    return failed || (slept != epd::Error::None && !stop_requested()) ? 1 : 0;
}

}  // namespace epd_dash
