/*
 * Joins a layout's values, sources, board and refresh planner with a copy of what the glass shows.
 * A step fetches what is due, draws a frame, compares it with that copy and sends what the plan
 * says; pixels enter the copy only after the panel took them. Pushed pictures, slots and screen
 * choices change state alone, and the next step brings them to the glass. After a reload,
 * take_over() belongs before the new dashboard's first step.
 */
#include "dashboard.h"

#include <algorithm>
#include <cmath>

namespace epd_dash {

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

// Members are built in the order the class declares them: layout_ and values_ stand before
// sources_, which is made from both.
Dashboard::Dashboard(Layout layout, FILE *log)
    : layout_(std::move(layout)),
      sources_(layout_, values_, log),
      planner_(layout_.panel),
      glass_(static_cast<epd::Rotation>(layout_.panel.rotation)),
      log_(log)
{
}

Dashboard::~Dashboard() = default;

std::unique_ptr<Dashboard> Dashboard::load(const std::string &path, std::vector<LayoutError> &errors, FILE *log)
{
    std::optional<Layout> layout = load_layout_file(path, errors);
    if (!layout) return nullptr;
    // The private constructor is out of make_unique's reach. The board is built afterwards because
    // it can fail, and load() can then return null.
    std::unique_ptr<Dashboard> d(new Dashboard(std::move(*layout), log));
    d->board_ = Board::build(d->layout_, d->values_, errors);
    if (!d->board_) return nullptr;
    return d;
}

void Dashboard::take_over(const Dashboard &old)
{
    for (const auto &[slot, text] : old.values_.slots()) values_.set_slot(slot, text);
    picture_ = old.picture_;
    for (const auto &[name, state] : old.values_.states()) {
        // A value passes on only if the new layout has a source of that name and the old one ever
        // got a value; good_at is below 0 until then. It keeps its old time, so it does not look
        // fresh.
        if (layout_.source(name) && state.good_at >= 0) values_.set(name, state.value, state.good_at);
    }
    // The glass is the old one's only when the turn is the same; else it all changes anyway.
    if (old.layout_.panel.rotation == layout_.panel.rotation) glass_ = old.glass_;
    planner_.follow(old.planner_, EpdRect{0, 0, layout_.width(), layout_.height()});
    taken_over_ = true;
    // Nothing red is owed separately: the next full refresh, which the planner wants after a
    // change of layout, carries all of it.
    red_pending_ = false;
}

void Dashboard::show_picture(const epd::Canvas &picture)
{
    picture_ = picture;
    drawn_ = false;
}

void Dashboard::clear_picture()
{
    // With no picture up this must do nothing, or each choice of a screen would cost a full
    // refresh.
    if (!picture_) return;
    picture_.reset();
    // The picture covered what no widget's box does: all of the glass goes out again.
    full_asked_ = true;
    drawn_ = false;
}

void Dashboard::set_slot(const std::string &slot, const std::string &text)
{
    values_.set_slot(slot, text);
    drawn_ = false;
}

bool Dashboard::choose_screen(const std::string &name)
{
    int index = -1;
    if (!name.empty()) {
        for (size_t i = 0; i < layout_.screens.size(); i++) {
            if (layout_.screens[i].name == name) index = int(i);
        }
        // An unknown name is refused before anything changes, so a picture that is up stays up.
        if (index < 0) return false;
    }
    board_->force_screen(index);
    clear_picture();
    drawn_ = false;
    return true;
}

std::string Dashboard::screen_name() const
{
    const int s = board_->screen();
    return s >= 0 && size_t(s) < layout_.screens.size() ? layout_.screens[size_t(s)].name : "";
}

RefreshPlan Dashboard::plan_frame(epd::Canvas &frame, double now, std::vector<ChangedBox> &changes)
{
    if (picture_) {
        // A pushed picture covers the whole glass: only a full refresh shows it, and an
        // unchanged glass needs none.
        frame = *picture_;
        // A picture does not change by itself, so no time is set for drawing it again.
        next_draw_ = INFINITY;
        RefreshPlan plan;
        if (full_asked_ || !same_pixels(frame, glass_)) plan.kind = RefreshPlan::Full;
        return plan;
    }
    board_->draw(frame, values_, now);
    next_draw_ = board_->next_change(now);
    changes = board_->differences(glass_, frame);
    // A full refresh asked for by hand or by a cleared picture goes past the planner, and so does
    // not wait for its least gap.
    if (full_asked_) {
        RefreshPlan plan;
        plan.kind = RefreshPlan::Full;
        return plan;
    }
    if (taken_over_ && changes.empty() && !same_pixels(glass_, frame)) {
        // A reloaded layout: what changed may lie outside every widget's box.
        changes.push_back(ChangedBox{EpdRect{0, 0, layout_.width(), layout_.height()}, true});
    }
    return planner_.plan(changes, now);
}

bool Dashboard::step(DashClock &clock, PanelOutput &panel)
{
    const bool changed = sources_.run_due(clock);
    const double now = clock.now();
    // Drawing is skipped only if no reason for it holds: new values, a full refresh asked for, a
    // push that cleared drawn_, a widget's next change, or a full refresh the planner has due.
    if (!changed && !full_asked_ && drawn_ && now < next_draw_ && now < planner_.next_due(red_pending_)) return true;
    epd::Canvas frame = board_->blank();
    std::vector<ChangedBox> changes;
    const RefreshPlan plan = plan_frame(frame, now, changes);
    // These are reset only after plan_frame(), which reads the last two.
    drawn_ = true;
    taken_over_ = false;
    full_asked_ = false;
    epd::Error e = epd::Error::None;
    if (plan.kind == RefreshPlan::Full) {
        e = panel.full(frame);
        if (e == epd::Error::None) glass_ = frame;
    } else if (plan.kind == RefreshPlan::Partial) {
        e = panel.partial(frame, plan.boxes);
        if (e == epd::Error::None) {
            for (const EpdRect &b : plan.boxes) {
                for (int32_t y = b.y; y < b.y + b.height; y++) {
                    // Only the boxes sent are copied. Red that was held back still differs from
                    // glass_, so the next frame reports it as a change again.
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
        last_refresh_ = plan.kind == RefreshPlan::Full ? "full" : "partial";
        last_refresh_at_ = now;
        // The planner hears only of refreshes that succeeded; its gap and its count of partial
        // ones run from here.
        planner_.shown(plan, now);
        if (plan.kind == RefreshPlan::Full) counts_.full++;
        if (plan.kind == RefreshPlan::Partial) {
            counts_.partial++;
            counts_.boxes += plan.boxes.size();
        }
    }
    red_pending_ = false;
    // Red counts as owed after a partial refresh or none, and next_due() then wakes the loop for
    // it.
    for (const ChangedBox &c : changes) red_pending_ = red_pending_ || (c.red && plan.kind != RefreshPlan::Full);
    return true;
}

double Dashboard::next_wake(double now) const
{
    double next = std::min(sources_.next_due(), planner_.next_due(red_pending_));
    if (drawn_) next = std::min(next, next_draw_);
    // Work that is overdue gives now, so the wait comes out as 0.
    return std::max(next, now);
}

}  // namespace epd_dash
