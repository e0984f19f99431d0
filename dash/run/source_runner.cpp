/*
 * Keeps a next time for each source, fetches those that are due and puts the value or the error
 * into the store. Success brings a source back to its usual interval, while failures in a row
 * stretch its wait. The result of run_due() tells the dashboard whether the store changed in a way
 * worth drawing.
 */
#include "source_runner.h"

#include <algorithm>
#include <cmath>

namespace epd_dash {

namespace {

// Sources due this close together are fetched in one step, so that their changes go out in
// one refresh.
constexpr double kTogetherSeconds = 1;

// The next try `wait` after the one due at `due`: on the schedule, not drifting by the time
// fetches take; from now when the schedule fell behind.
double next_try(double due, double wait, double now)
{
    // Due at 100 with a wait of 60: at 103 the next try is 160, but at 170 that has passed and it
    // becomes 230.
    const double next = due + wait;
    return next > now ? next : now + wait;
}

}  // namespace

SourceRunner::SourceRunner(const Layout &layout, ValueStore &values, FILE *log) : values_(values), log_(log)
{
    for (const SourceSpec &spec : layout.sources) {
        Entry e;
        e.source = make_source(spec);
        // Declared before any fetch, because fetch() dereferences the state it looks up by this
        // name.
        values_.declare(spec.name);
        entries_.push_back(std::move(e));
    }
}

void SourceRunner::log_line(const std::string &source, const std::string &text)
{
    if (!log_) return;
    fprintf(log_, "epd_dash: source %s: %s\n", source.c_str(), text.c_str());
    fflush(log_);
}

bool SourceRunner::fetch(Entry &e, DashClock &clock)
{
    const SourceSpec &spec = e.source->spec();
    // A copy, not a reference: set() and fail() change the stored state, and the old one is still
    // needed for comparison.
    const SourceState before = *values_.state(spec.name);
    Fetched f = e.source->fetch(clock);
    // Read after the fetch, which is given the clock and may move it.
    const double now = clock.now();
    if (f.ok) {
        values_.set(spec.name, std::move(f.value), now);
        if (before.failing) log_line(spec.name, "back after " + std::to_string(before.failures) + " failed tries");
        e.backing_off = false;
        e.next_at = next_try(e.next_at, spec.every, now);
        return true;
    }
    values_.fail(spec.name, f.error);
    const SourceState &after = *values_.state(spec.name);
    // Only the first failure or a new error text is logged, so a source that stays down does not
    // fill the log.
    if (!before.failing || before.error != f.error) {
        log_line(spec.name, "failing (" + std::string(after.good_at < 0 ? "no value yet" : "keeps its last value") +
                                "): " + f.error);
    }
    double wait = spec.every;
    if (after.failures >= spec.backoff_after) {
        // With every 60 and backoff_after 3, the third failure in a row gives 120 s and the fourth
        // 240 s, until backoff_max cuts it. The exponent stops at 40, which keeps the number
        // finite however long the failures go on.
        const double doubled = spec.every * std::pow(2.0, double(std::min<uint32_t>(after.failures - spec.backoff_after + 1, 40)));
        wait = std::min(std::max(doubled, spec.every), spec.backoff_max);
        if (!e.backing_off) {
            char text[160];
            snprintf(text, sizeof text, "%u failures in a row: trying less often, at most every %g s", after.failures,
                     spec.backoff_max);
            log_line(spec.name, text);
        }
        e.backing_off = true;
    }
    e.next_at = next_try(e.next_at, wait, now);
    // The same error again is no change, so it causes no new frame.
    return !before.failing || before.error != f.error || before.failures == 0;
}

void SourceRunner::fetch_all(DashClock &clock)
{
    for (Entry &e : entries_) fetch(e, clock);
}

bool SourceRunner::run_due(DashClock &clock)
{
    std::vector<bool> news(entries_.size());
    bool any_due = false;
    for (size_t i = 0; i < entries_.size(); i++) {
        // News is asked of each source before the first fetch, and a source that has some is
        // fetched whatever its time.
        news[i] = entries_[i].source->take_news();
        any_due = any_due || news[i] || clock.now() >= entries_[i].next_at;
    }
    if (!any_due) return false;
    bool changed = false;
    for (size_t i = 0; i < entries_.size(); i++) {
        Entry &e = entries_[i];
        // With sources due at 100 and 100.8, the step at 100 fetches both. The margin only lets a
        // source join a step; it does not start one. fetch() stands left of the || so that it runs
        // even when changed is already true.
        if (news[i] || clock.now() + kTogetherSeconds >= e.next_at) changed = fetch(e, clock) || changed;
    }
    return changed;
}

double SourceRunner::next_due() const
{
    // Stays infinite without sources, so they never wake the loop.
    double next = INFINITY;
    for (const Entry &e : entries_) next = std::min(next, e.next_at);
    return next;
}

bool SourceRunner::offer(const std::string &topic, const std::string &payload)
{
    bool taken = false;
    // Offered to each source even after one has taken it, since several may use the same topic.
    for (Entry &e : entries_) taken = e.source->offer(topic, payload) || taken;
    return taken;
}

std::vector<int> SourceRunner::watch_fds() const
{
    std::vector<int> fds;
    for (const Entry &e : entries_) {
        if (e.source->watch_fd() >= 0) fds.push_back(e.source->watch_fd());
    }
    return fds;
}

}  // namespace epd_dash
