// The clock as a source: the parts of the time, for templates ("{now.weekday} {now.day}").
#include <ctime>

#include "sources.h"

namespace epd_dash {

namespace {

// It holds no state beyond its spec: the value is built afresh from the clock passed to each
// fetch, so a virtual clock yields its own time.
class ClockSource : public Source {
public:
    using Source::Source;
    Fetched fetch(DashClock &clock) override
    {
        Fetched f;
        f.ok = true;
        f.value = clock_value(clock.now());
        return f;
    }
};

}  // namespace

Value clock_value(double now)
{
    // The cast drops the fraction, so `epoch` and the fields below describe the same whole second.
    const time_t t = time_t(now);
    struct tm local {};
    localtime_r(&t, &local);
    char date[16], time_of_day[16], weekday[32], month[32];
    strftime(date, sizeof date, "%Y-%m-%d", &local);
    strftime(time_of_day, sizeof time_of_day, "%H:%M", &local);
    strftime(weekday, sizeof weekday, "%A", &local);
    strftime(month, sizeof month, "%B", &local);
    Value v;
    // struct tm counts years from 1900 and months from 0, hence the additions below: tm_year 125
    // with tm_mon 0 gives year 2025 and month 1. The fields are local time, while `epoch` does not
    // depend on the time zone.
    v.kind = ValueKind::Json;
    // clang-format off
    v.json = Json::object({{"epoch", static_cast<long long>(t)}, {"year", local.tm_year + 1900},
                           {"month", local.tm_mon + 1}, {"day", local.tm_mday}, {"hour", local.tm_hour},
                           {"minute", local.tm_min}, {"second", local.tm_sec}, {"weekday", weekday},
                           {"month_name", month}, {"date", date}, {"time", time_of_day}});
    // clang-format on
    return v;
}

std::unique_ptr<Source> make_clock_source(const SourceSpec &spec) { return std::make_unique<ClockSource>(spec); }

}  // namespace epd_dash
