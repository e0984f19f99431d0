// The program's one clock: the wall clock, or, under EPD_SIM_CLOCK=virtual, the emulator's
// clock, which only sleeps move, counted from --start. Every timer of the dashboard (the
// sources' intervals and time limits, backoff, screens, the clock widgets) reads it.
#pragma once

#include <string>

namespace epd_dash {

class DashClock {
public:
    // `start`: seconds since the epoch the clock starts at; NaN for the wall clock's now.
    DashClock(bool virtual_time, double start);

    // EPD_SIM_CLOCK=virtual in the environment.
    static bool virtual_requested();

    bool is_virtual() const { return virtual_; }
    double now() const;
    // Virtual: moves the clock at once. Real: the caller waits (poll) and says nothing here.
    void advance(double seconds);
    // The real monotonic time, whatever the clock: what a fetch really took is advanced by,
    // so that its time limit holds on the virtual clock too.
    static double real_seconds();

private:
    double monotonic() const;
    bool virtual_;
    double base_ = 0;  // now() at monotonic() == origin_
    double origin_ = 0;
};

// The time --start names, "YYYY-MM-DD HH:MM[:SS]" (or with a T) in the zone TZ names;
// false when it is no such time.
bool parse_start_time(const std::string &text, double &epoch);

// The start of virtual runs without --start: Monday 4 January 2027, 08:00 in the zone TZ names.
extern const char kDefaultStart[];

}  // namespace epd_dash
