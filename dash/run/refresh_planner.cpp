/*
 * Weighs the changed boxes against the time since the last full refresh and the number of partial
 * ones since. plan() decides but changes nothing; the caller reports with shown() what really went
 * out, and that moves the schedule. Until a full refresh has been shown, each plan is a full one.
 */
#include "refresh_planner.h"

#include <algorithm>
#include <cmath>

namespace epd_dash {

bool RefreshPlanner::full_scheduled(double now) const
{
    // A setting of 0 turns its rule off. With full_every 5, the plan after the fifth partial
    // refresh meets the first rule.
    return (policy_.full_every > 0 && partials_ >= policy_.full_every) ||
           (policy_.full_minutes > 0 && now - last_full_ >= policy_.full_minutes * 60.0);
}

RefreshPlan RefreshPlanner::plan(const std::vector<ChangedBox> &changes, double now) const
{
    RefreshPlan p;
    if (!shown_any_) {
        p.kind = RefreshPlan::Full;
        return p;
    }
    bool red = false;
    for (const ChangedBox &c : changes) {
        if (c.red) {
            red = true;
        } else {
            p.boxes.push_back(c.box);
        }
    }
    const bool gap_passed = now - last_full_ >= policy_.least_gap;
    const bool anything = partials_ > 0 || !changes.empty();
    // After a change of layout the boxes alone would leave remains of the old one between them, so
    // the whole glass goes out.
    if (full_wanted_ && !gap_passed) {
        if (!changes.empty()) {
            p.kind = RefreshPlan::Partial;
            p.boxes = {whole_};
        }
        return p;
    }
    // A schedule that has run out is not enough by itself: a glass unchanged since the last full
    // refresh is left alone.
    const bool want_full = full_wanted_ || (red && !policy_.red_waits) || (full_scheduled(now) && anything);
    if (want_full && gap_passed) {
        p.kind = RefreshPlan::Full;
        p.boxes.clear();
    } else if (!p.boxes.empty()) {
        p.kind = RefreshPlan::Partial;
    }
    return p;
}

void RefreshPlanner::shown(const RefreshPlan &plan, double now)
{
    if (plan.kind == RefreshPlan::Full) {
        full_wanted_ = false;
        shown_any_ = true;
        last_full_ = now;
        partials_ = 0;
    } else if (plan.kind == RefreshPlan::Partial) {
        partials_++;
    }
}

void RefreshPlanner::follow(const RefreshPlanner &before, const EpdRect &whole)
{
    shown_any_ = before.shown_any_;
    last_full_ = before.last_full_;
    partials_ = before.partials_;
    full_wanted_ = before.shown_any_;
    whole_ = whole;
}

double RefreshPlanner::next_due(bool red_pending) const
{
    if (!shown_any_) return 0;
    const double gap_end = last_full_ + policy_.least_gap;
    double next = full_wanted_ ? gap_end : INFINITY;
    if (red_pending && !policy_.red_waits) next = gap_end;
    // After full_every partial ones the next change goes out full; only the minutes wake it.
    if ((partials_ > 0 || red_pending) && policy_.full_minutes > 0) {
        // With last_full_ 1000, a gap of 180 s and full_minutes 2, the schedule says 1120 but the
        // gap holds it back to 1180.
        next = std::min(next, std::max(gap_end, last_full_ + policy_.full_minutes * 60.0));
    }
    return next;
}

}  // namespace epd_dash
