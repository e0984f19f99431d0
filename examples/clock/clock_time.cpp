#include "clock_time.h"

#include <math.h>
#include <time.h>

#include <lgpio.h>

// The zone's offset is looked up for each reading, so a change to or from summer time shows
// at once, like any other jump of the clock.
double clock_local_time(double utc_seconds)
{
    const time_t whole = (time_t)floor(utc_seconds);
    struct tm local = {};
    if (localtime_r(&whole, &local) == NULL) {
        return utc_seconds;
    }
    return utc_seconds + double(local.tm_gmtoff);
}

namespace {

double board_local_now(void) { return clock_local_time(lguTime()); }

void sleep_ms(uint32_t ms)
{
    lguSleep(ms / 1000.0);
}

const ClockTimeSource kBoardTime = {board_local_now, sleep_ms};

}  // namespace

const ClockTimeSource *clock_board_time(void) { return &kBoardTime; }
