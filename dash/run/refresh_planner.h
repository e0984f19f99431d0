// Decides what goes to the panel for the boxes that differ from the glass: nothing, one
// partial refresh of the black-and-white boxes, or a full refresh, as the layout's policy
// says. Red that changes waits for the next full refresh (or, with red_waits off, asks for
// one as soon as the least gap allows); no full refresh comes sooner than the least gap
// after the last. To clear the ghosting partial ones leave, the change after full_every
// partial ones goes out full, and once full_minutes have passed a full one comes by
// itself, if anything was shown since the last.
#pragma once

#include <vector>

#include "board.h"
#include "layout.h"

namespace epd_dash {

struct RefreshPlan {
    enum Kind {
        None,
        Partial,
        Full
    } kind = None;
    std::vector<EpdRect> boxes;  // Partial: the boxes that go out
};

class RefreshPlanner {
public:
    explicit RefreshPlanner(const PanelSettings &policy) : policy_(policy) {}

    RefreshPlan plan(const std::vector<ChangedBox> &changes, double now) const;
    void shown(const RefreshPlan &plan, double now);
    // A new layout went up on a glass that showed another: a full refresh as soon as the
    // least gap allows, and until then the whole glass in black and white. The schedule
    // goes on from `before`'s.
    void follow(const RefreshPlanner &before, const EpdRect &whole);
    // The next moment a full refresh could be due with no new change (infinity: none).
    double next_due(bool red_pending) const;

private:
    bool full_scheduled(double now) const;

    PanelSettings policy_;
    bool shown_any_ = false;
    double last_full_ = 0;
    uint32_t partials_ = 0;
    bool full_wanted_ = false;
    EpdRect whole_{0, 0, 0, 0};
};

}  // namespace epd_dash
