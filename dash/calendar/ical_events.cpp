/*
 * Lists the events of an iCalendar text that touch a time window, earliest first. calendar_events
 * parses the text with libical and hands each VEVENT to add_event, which follows its recurrence
 * rule and appends the occurrences that touch the window and are not excluded. Times are compared
 * as the seconds epoch_of gives, so dates, floating times and zoned times meet on one scale.
 */
#include "ical_events.h"

#include <libical/ical.h>

#include <algorithm>
#include <ctime>

namespace epd_dash {

namespace {

// Recurrences looked at for one event at most: a rule that never reaches the window (a
// secondly rule from 1970) stops here.
constexpr int kMostRecurrences = 5000;

// Counts days from 1970-01-01, with years starting in March so that the leap day falls last. For
// 1970-01-01 itself y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
// 719468, which the last term brings to 0.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// A libical time as seconds since the epoch: UTC and zoned times through UTC, dates and
// floating times as the local wall time they name.
int64_t epoch_of(struct icaltimetype t)
{
    if (!icaltime_is_date(t) && (icaltime_is_utc(t) || icaltime_get_timezone(t) != nullptr)) {
        // mktime reads its fields in the local zone, so UTC fields are counted up by arithmetic
        // instead.
        const struct icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return days_from_civil(u.year, unsigned(u.month), unsigned(u.day)) * 86400 + u.hour * 3600 + u.minute * 60 +
               u.second;
    }
    struct tm local {};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    if (!icaltime_is_date(t)) {
        local.tm_hour = t.hour;
        local.tm_min = t.minute;
        local.tm_sec = t.second;
    }
    // -1 leaves it to mktime to work out whether summer time holds at that moment.
    local.tm_isdst = -1;
    return int64_t(mktime(&local));
}

bool excluded(icalcomponent *event, struct icaltimetype at)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        if (epoch_of(icalproperty_get_exdate(p)) == epoch_of(at)) return true;
    }
    return false;
}

void add_event(icalcomponent *event, int64_t from, int64_t until, std::vector<CalendarEvent> &out)
{
    const struct icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start)) return;
    struct icaltimetype end = icalcomponent_get_dtend(event);
    const int64_t first = epoch_of(start);
    // With no end, an all-day event lasts one day and a timed one no time at all. The length is
    // measured once, on the first occurrence, and reused for the others.
    const int64_t length = icaltime_is_null_time(end) ? (icaltime_is_date(start) ? 86400 : 0) : epoch_of(end) - first;
    const char *summary = icalcomponent_get_summary(event);
    CalendarEvent e;
    e.all_day = icaltime_is_date(start) != 0;
    e.summary = summary ? summary : "";
    auto take = [&](struct icaltimetype at) {
        e.start = epoch_of(at);
        e.end = e.start + std::max<int64_t>(length, 0);
        // An end equal to from still counts, a start equal to until does not: for a window of 1000
        // to 2000, an event from 900 to 1000 is kept and one starting at 2000 is left out.
        if (e.end >= from && e.start < until && !excluded(event, at)) out.push_back(e);
    };
    icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (!rule) {
        take(start);
        return;
    }
    icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
    if (!it) return;
    for (int n = 0; n < kMostRecurrences; n++) {
        const struct icaltimetype at = icalrecur_iterator_next(it);
        // Occurrences come in time order, so the first one at or past until ends the walk; a null
        // time means the rule has run out.
        if (icaltime_is_null_time(at) || epoch_of(at) >= until) break;
        take(at);
    }
    icalrecur_iterator_free(it);
}

}  // namespace

bool calendar_events(const std::string &ics, int64_t from, int64_t until, size_t limit,
                     std::vector<CalendarEvent> &out, std::string &why)
{
    out.clear();
    icalerror_set_errors_are_fatal(0);  // a bad calendar is a failed value, never an abort
    icalcomponent *root = icalparser_parse_string(ics.c_str());
    if (!root) {
        why = "no iCalendar text";
        return false;
    }
    // calendar is either root or a part of it, so freeing root frees both and calendar must not be
    // freed by itself.
    icalcomponent *calendar = icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
                                  ? root
                                  : icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    if (!calendar) {
        icalcomponent_free(root);
        why = "no VCALENDAR in the iCalendar text";
        return false;
    }
    for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        add_event(event, from, until, out);
    }
    icalcomponent_free(root);
    std::stable_sort(out.begin(), out.end(), [](const CalendarEvent &a, const CalendarEvent &b) { return a.start < b.start; });
    // The cut has to follow the sort, so that the earliest events are the ones kept.
    if (out.size() > limit) out.resize(limit);
    return true;
}

}  // namespace epd_dash
