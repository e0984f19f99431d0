// The events of an iCalendar text that touch a window of time, recurring ones expanded,
// through libical. Times cross into libical only as its own date types, never as time_t
// (whose width libical and this program may not share, as on 32-bit ARM).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace epd_dash {

struct CalendarEvent {
    int64_t start = 0;  // seconds since the epoch
    int64_t end = 0;
    bool all_day = false;
    std::string summary;
};

// The events from `from` to `until` (seconds since the epoch), earliest first, at most
// `limit`; false with `why` when the text is no iCalendar.
bool calendar_events(const std::string &ics, int64_t from, int64_t until, size_t limit,
                     std::vector<CalendarEvent> &out, std::string &why);

}  // namespace epd_dash
