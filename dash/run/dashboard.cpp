#include "dashboard.h"

#include <algorithm>
#include <cmath>

namespace dash {

namespace {

bool same_pixels(const epd::Canvas &a, const epd::Canvas &b)
{
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int32_t y = 0; y < a.height(); y++) {
        for (int32_t x = 0; x < a.width(); x++) {
            if (a.at(x, y) != b.at(x, y)) return false;
        }
    }
    return true;
}

}  // namespace

Dashboard::Dashboard(Layout layout, FILE *log)
    : layout_(std::move(layout)),
      sources_(layout_, values_, log),
      planner_(layout_.panel),
      glass_(static_cast<epd::Rotation>(layout_.panel.rotation)),
      log_(log)
{
}

std::unique_ptr<Dashboard> Dashboard::load(const std::string &path, std::vector<LayoutError> &errors, FILE *log)
{
    std::optional<Layout> layout = load_layout_file(path, errors);
    if (!layout) return nullptr;
    std::unique_ptr<Dashboard> d(new Dashboard(std::move(*layout), log));
    d->board_ = Board::build(d->layout_, d->values_, errors);
    if (!d->board_) return nullptr;
    return d;
}

void Dashboard::take_over(const Dashboard &old)
{
    for (const auto &[name, state] : old.values_.states()) {
        if (layout_.source(name) && state.good_at >= 0) values_.set(name, state.value, state.good_at);
    }
    // The glass is the old one's only when the turn is the same; else it all changes anyway.
    if (old.layout_.panel.rotation == layout_.panel.rotation) glass_ = old.glass_;
    planner_.follow(old.planner_, EpdRect{0, 0, layout_.width(), layout_.height()});
    taken_over_ = true;
    red_pending_ = false;
}

bool Dashboard::step(DashClock &clock, PanelOutput &panel)
{
    const bool changed = sources_.run_due(clock);
    const double now = clock.now();
    if (!changed && drawn_ && now < next_draw_ && now < planner_.next_due(red_pending_)) return true;
    epd::Canvas frame = board_->blank();
    board_->draw(frame, values_, now);
    drawn_ = true;
    taken_over_ = false;
    next_draw_ = board_->next_change(now);
    std::vector<ChangedBox> changes = board_->differences(glass_, frame);
    if (taken_over_ && changes.empty() && !same_pixels(glass_, frame)) {
        // A reloaded layout: what changed may lie outside every widget's box.
        changes.push_back(ChangedBox{EpdRect{0, 0, layout_.width(), layout_.height()}, true});
    }
    const RefreshPlan plan = planner_.plan(changes, now);
    epd::Error e = epd::Error::None;
    if (plan.kind == RefreshPlan::Full) {
        e = panel.full(frame);
        if (e == epd::Error::None) glass_ = frame;
    } else if (plan.kind == RefreshPlan::Partial) {
        e = panel.partial(frame, plan.boxes);
        if (e == epd::Error::None) {
            for (const EpdRect &b : plan.boxes) {
                for (int32_t y = b.y; y < b.y + b.height; y++) {
                    for (int32_t x = b.x; x < b.x + b.width; x++) glass_.pixel(x, y, *frame.at(x, y));
                }
            }
        }
    }
    if (e != epd::Error::None) {
        if (log_) fprintf(log_, "epd_dash: the panel failed: %s\n", epd::describe(e));
        return false;
    }
    if (plan.kind != RefreshPlan::None) {
        planner_.shown(plan, now);
        if (plan.kind == RefreshPlan::Full) counts_.full++;
        if (plan.kind == RefreshPlan::Partial) {
            counts_.partial++;
            counts_.boxes += plan.boxes.size();
        }
    }
    red_pending_ = false;
    for (const ChangedBox &c : changes) red_pending_ = red_pending_ || (c.red && plan.kind != RefreshPlan::Full);
    return true;
}

double Dashboard::next_wake(double now) const
{
    double next = std::min(sources_.next_due(), planner_.next_due(red_pending_));
    if (drawn_) next = std::min(next, next_draw_);
    return std::max(next, now);
}

}  // namespace dash
