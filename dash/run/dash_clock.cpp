/*
 * Gives epoch seconds from a monotonic reading: the constructor pairs a start time with the
 * reading at that moment, and now() adds what has passed since. A wall clock set anew during the
 * run therefore does not move now(). In virtual mode the reading is lgpio's timestamp, which
 * advance() moves by sleeping.
 */
#include "dash_clock.h"

#include <lgpio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace epd_dash {

const char kDefaultStart[] = "2027-01-04 08:00:00";

namespace {

double wall_now()
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

bool DashClock::virtual_requested()
{
    const char *v = getenv("EPD_SIM_CLOCK");
    return v != nullptr && strcmp(v, "virtual") == 0;
}

DashClock::DashClock(bool virtual_time, double start) : virtual_(virtual_time)
{
    origin_ = monotonic();
    if (std::isnan(start) && virtual_) parse_start_time(kDefaultStart, start);
    base_ = std::isnan(start) ? wall_now() : start;
}

double DashClock::monotonic() const
{
    return virtual_ ? double(lguTimestamp()) / 1e9 : real_seconds();
}

double DashClock::real_seconds()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double DashClock::now() const { return base_ + (monotonic() - origin_); }

void DashClock::advance(double seconds)
{
    if (virtual_ && seconds > 0) lguSleep(seconds);
}

bool parse_start_time(const std::string &text, double &epoch)
{
    struct tm t {};
    int year, month, day, hour, minute, second = 0;
    char sep = 0, extra = 0;
    // The last %c catches text after the seconds: it makes n 8, which is refused. With n 6 no
    // seconds were read and second keeps its 0.
    const int n = sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &year, &month, &day, &sep, &hour, &minute,
                         &second, &extra);
    if ((n != 6 && n != 7) || (sep != ' ' && sep != 'T') || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60 || hour < 0 || minute < 0 || second < 0 || year < 1970) {
        return false;
    }
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value leaves it to mktime to find out whether daylight saving time holds.
    t.tm_isdst = -1;
    const time_t at = mktime(&t);
    // mktime carries surplus days into the next month, so 31 February comes back as a day in March
    // and tm_mday differs.
    if (at == time_t(-1) || t.tm_mday != day) return false;  // 31 February is no day
    epoch = double(at);
    return true;
}

}  // namespace epd_dash
