// The clock's timetable. Each step looks at the time afresh, so a refresh that took longer
// than the interval, or a wall clock set forwards or backwards, simply leads to the time it
// is now: the clock never falls behind, and it never shows the same time twice in a row
// because it only refreshes when the text differs from what the panel shows.
#include "clock_schedule.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr int64_t kDay = 24 * 60 * 60;

int64_t step_seconds(const ClockSchedule *schedule) { return schedule->minutes ? 60 : 1; }

// The first and last character that differ; the texts have the same length.
void changed_span(const char *from, const char *to, int *first, int *last)
{
    *first = -1;
    *last = -1;
    for (int i = 0; to[i] != '\0'; i++) {
        if (from[i] != to[i]) {
            if (*first < 0) {
                *first = i;
            }
            *last = i;
        }
    }
}

bool needs_full(const ClockSchedule *schedule, const ClockShown *shown)
{
    return !shown->any || (schedule->full_every > 0 && shown->partials >= schedule->full_every);
}

}  // namespace

void clock_format(const ClockSchedule *schedule, double local_seconds, char text[kClockTextSize])
{
    int64_t of_day = (int64_t)floor(local_seconds) % kDay;
    if (of_day < 0) {  // before the epoch
        of_day += kDay;
    }
    const int h = int(of_day / 3600), m = int(of_day / 60 % 60), s = int(of_day % 60);
    if (schedule->minutes) {
        snprintf(text, kClockTextSize, "%02d:%02d", h, m);
    } else {
        snprintf(text, kClockTextSize, "%02d:%02d:%02d", h, m, s);
    }
}

ClockStep clock_next_step(const ClockSchedule *schedule, const ClockShown *shown,
                          double local_seconds)
{
    ClockStep step = {};
    clock_format(schedule, local_seconds, step.text);
    if (shown->any && strcmp(shown->text, step.text) == 0) {
        // Wake at the next boundary, rounded up to a whole millisecond so that the wake
        // lands on or just after it, never just before.
        const double period = double(step_seconds(schedule));
        const double next = (floor(local_seconds / period) + 1) * period;
        const double ms = ceil((next - local_seconds) * 1000.0);
        step.action = kClockWait;
        step.sleep_ms = ms < 1 ? 1 : ms > kClockMaxSleepMs ? kClockMaxSleepMs
                                                           : uint32_t(ms);
        return step;
    }
    if (needs_full(schedule, shown)) {
        step.action = kClockFull;
        step.first_cell = 0;
        step.last_cell = int(strlen(step.text)) - 1;
        return step;
    }
    step.action = kClockPartial;
    changed_span(shown->text, step.text, &step.first_cell, &step.last_cell);
    return step;
}

void clock_step_done(ClockShown *shown, const ClockStep *step)
{
    if (step->action == kClockWait) {
        return;
    }
    shown->any = true;
    memcpy(shown->text, step->text, sizeof shown->text);
    shown->partials = step->action == kClockFull ? 0 : shown->partials + 1;
}
