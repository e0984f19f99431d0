// One loaded layout at work: its values, sources, widgets and refresh plan, and what the
// glass shows. A reload makes a new one and hands it the values of the sources both share.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <epd2in13.hpp>

#include "board.h"
#include "dash_clock.h"
#include "layout.h"
#include "panel_output.h"
#include "refresh_planner.h"
#include "source_runner.h"
#include "value_store.h"

namespace epd_dash {

class Dashboard {
public:
    // Null with the errors when the layout cannot be loaded.
    static std::unique_ptr<Dashboard> load(const std::string &path, std::vector<LayoutError> &errors, FILE *log);
    // Out of line: ending a dashboard ends its layout, board and sources, code that each
    // file holding one would otherwise compile again.
    ~Dashboard();

    // Takes over from `old`: the values of the sources both have, what the glass shows, and
    // the refresh schedule (the new layout goes up in full once the least gap allows).
    void take_over(const Dashboard &old);
    // One step at the clock's now: sources due, then a frame if anything changed, sent as
    // planned. False when the panel failed.
    bool step(DashClock &clock, PanelOutput &panel);
    // When the next step has work.
    double next_wake(double now) const;
    std::vector<int> watch_fds() const { return sources_.watch_fds(); }
    const Layout &layout() const { return layout_; }
    const ValueStore &values() const { return values_; }
    // What the glass shows now, and the screen of the playlist showing (-1: none).
    const epd::Canvas &glass() const { return glass_; }
    int screen() const { return board_->screen(); }

    // What a broker pushes. A picture shows over the whole glass until cleared or until a
    // screen is chosen; the same picture again changes nothing.
    bool offer(const std::string &topic, const std::string &payload) { return sources_.offer(topic, payload); }
    void show_picture(const epd::Canvas &picture);
    void clear_picture();
    void set_slot(const std::string &slot, const std::string &text);
    // False when the layout has no screen of that name; empty: the playlist again.
    bool choose_screen(const std::string &name);
    void refresh_now() { full_asked_ = true; }

    // What the state topic tells.
    std::string screen_name() const;
    bool showing_picture() const { return picture_.has_value(); }
    const char *last_refresh() const { return last_refresh_; }
    double last_refresh_at() const { return last_refresh_at_; }

    // What went out, for the log and the tests.
    struct Counts {
        uint64_t full = 0, partial = 0, boxes = 0;
    };
    const Counts &counts() const { return counts_; }

private:
    Dashboard(Layout layout, FILE *log);
    // The frame at `now` (the board's, or the pushed picture) and how it goes out.
    RefreshPlan plan_frame(epd::Canvas &frame, double now, std::vector<ChangedBox> &changes);

    Layout layout_;
    ValueStore values_;
    std::unique_ptr<Board> board_;
    SourceRunner sources_;
    RefreshPlanner planner_;
    epd::Canvas glass_;
    bool drawn_ = false;
    bool red_pending_ = false;
    bool taken_over_ = false;  // from another layout, not yet drawn
    double next_draw_ = 0;
    std::optional<epd::Canvas> picture_;
    bool full_asked_ = false;
    const char *last_refresh_ = "";
    double last_refresh_at_ = -1;
    Counts counts_;
    FILE *log_;
};

}  // namespace epd_dash
