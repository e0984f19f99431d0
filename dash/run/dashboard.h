// One loaded layout at work: its values, sources, widgets and refresh plan, and what the
// glass shows. A reload makes a new one and hands it the values of the sources both share.
#pragma once

#include <cstdio>
#include <memory>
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

namespace dash {

class Dashboard {
public:
    // Null with the errors when the layout cannot be loaded.
    static std::unique_ptr<Dashboard> load(const std::string &path, std::vector<LayoutError> &errors, FILE *log);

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

    // What went out, for the log and the tests.
    struct Counts {
        uint64_t full = 0, partial = 0, boxes = 0;
    };
    const Counts &counts() const { return counts_; }

private:
    Dashboard(Layout layout, FILE *log);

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
    Counts counts_;
    FILE *log_;
};

}  // namespace dash
