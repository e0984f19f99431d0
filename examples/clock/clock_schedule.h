// When the clock shows what: given the local time now and what the panel shows, the next
// step is to wait for the next second (or minute) boundary, or to show the time now with a
// partial refresh of the cells that changed, or with a full refresh. Pure: no clock, no
// panel, so a whole day of it can be run in a test in an instant.
#pragma once

#include <stdint.h>

// "hh:mm:ss" or "hh:mm", and its terminating zero.
constexpr int kClockTextSize = 9;

// Each sleep is at most this long, so a wall-clock jump or a stop request is seen within
// a second even when the next update is a minute away.
constexpr uint32_t kClockMaxSleepMs = 1000;

struct ClockSchedule {
    bool minutes;         // hh:mm on minute boundaries, else hh:mm:ss on second boundaries
    uint32_t full_every;  // partial refreshes between two full ones; 0: only the first is full
};

// What the panel shows.
struct ClockShown {
    bool any;  // false until the first update
    char text[kClockTextSize];
    uint32_t partials;  // partial refreshes since the last full one
};

enum ClockAction {
    kClockWait,     // the time shown is still the time: sleep sleep_ms
    kClockFull,     // show text with a full refresh of the base picture
    kClockPartial,  // show text by rewriting cells first_cell ... last_cell
};

struct ClockStep {
    ClockAction action;
    char text[kClockTextSize];  // the time to show (kClockWait: the time it is)
    int first_cell, last_cell;  // kClockPartial: the span of cells whose character changed
    uint32_t sleep_ms;          // kClockWait: until the next boundary, 1 ... kClockMaxSleepMs
};

// The time of day `local_seconds` (seconds since the epoch in local time: the wall clock
// plus the zone's offset) as the schedule shows it.
void clock_format(const ClockSchedule *schedule, double local_seconds, char text[kClockTextSize]);

ClockStep clock_next_step(const ClockSchedule *schedule, const ClockShown *shown,
                          double local_seconds);

// Records that `step` (a full or partial refresh) is on the panel.
void clock_step_done(ClockShown *shown, const ClockStep *step);
