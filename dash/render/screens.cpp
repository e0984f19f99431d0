/*
 * Looks through the list twice: first for the earliest entry whose hours hold the local minute,
 * then for the untimed entry whose turn it is in the repeating cycle. The first match wins, so
 * list order decides between overlapping hours.
 */
#include "screens.h"

#include <cmath>
#include <ctime>

namespace epd_dash {

namespace {

bool holds(const ScreenSpec &s, int minute_of_day)
{
    if (s.from_minute < 0) return false;
    // The end minute is left out: 480 to 540 holds 539 but not 540, and equal bounds hold no
    // minute.
    if (s.from_minute <= s.until_minute) return minute_of_day >= s.from_minute && minute_of_day < s.until_minute;
    return minute_of_day >= s.from_minute || minute_of_day < s.until_minute;  // over midnight
}

}  // namespace

int active_screen(const std::vector<ScreenSpec> &screens, double now)
{
    const time_t t = time_t(std::floor(now));
    struct tm local {};
    localtime_r(&t, &local);
    const int minute_of_day = local.tm_hour * 60 + local.tm_min;
    for (size_t i = 0; i < screens.size(); i++) {
        if (holds(screens[i], minute_of_day)) return int(i);
    }
    long long cycle = 0;
    for (const ScreenSpec &s : screens) {
        if (s.from_minute < 0) cycle += s.minutes;
    }
    if (cycle == 0) return -1;
    // Minutes of local time since the epoch, so the turn is the same after a restart.
    long long at = ((long long)(t + local.tm_gmtoff) / 60) % cycle;
    for (size_t i = 0; i < screens.size(); i++) {
        if (screens[i].from_minute >= 0) continue;
        // With turns of 5 and 10 minutes and at = 7, the first is passed, at becomes 2 and the
        // second is returned.
        if (at < (long long)screens[i].minutes) return int(i);
        at -= screens[i].minutes;
    }
    return -1;
}

}  // namespace epd_dash
