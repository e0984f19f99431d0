// Where the clock gets its time and its sleeps from: lgpio's wall clock and sleeps, or, in
// tests, a source of their own.
#pragma once

#include <stdint.h>

struct ClockTimeSource {
    double (*local_now)(void);  // seconds since the epoch in local time
    void (*sleep_ms)(uint32_t ms);
};

// lgpio's wall clock (lguTime) in the local time zone, and its sleep (lguSleep).
const ClockTimeSource *clock_board_time(void);

// Seconds since the epoch in UTC as local time, by the zone's rules for that moment.
double clock_local_time(double utc_seconds);
