// The next events of an iCalendar source, one a line: "08:30 Standup" today, "Tue 09:00
// Dentist" on later days, "Wed Holiday" for a day-long one; redrawn when the first shown
// one ends and at midnight.
#include <clocale>
#include <ctime>
#include <locale.h>

#include "ical_events.h"
#include "widget_types.h"

namespace epd_dash {

namespace {

// Draws a source's coming events as lines of text and works out, while doing so, when those lines
// will next be out of date. draw() takes the source's text from the value store, lets
// calendar_events pick the events between now and spec_.days ahead, and has when() label each one.
// The moment for the next redraw is left in next_, which next_change() only hands back, so it
// means something only once draw() has run. The widget owns locale_ and frees it; font_ is
// borrowed.
class AgendaWidget : public Widget {
public:
    AgendaWidget(const WidgetSpec &spec, const EpdFont *font, locale_t locale)
        : Widget(spec), font_(font), locale_(locale)
    {
    }
    ~AgendaWidget() override
    {
        if (locale_ != (locale_t)0) freelocale(locale_);
    }

    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        const SourceState *s = context.values.state(spec_.source);
        const int64_t now = int64_t(std::floor(context.now));
        // An early return below leaves this at infinity, so such a draw asks for no redraw by the
        // clock.
        next_ = INFINITY;
        if (!s || s->value.kind != ValueKind::Text) {
            // A source that has no value yet (None) is not reported as a problem.
            if (s && s->value.kind != ValueKind::None) problem_ = "source '" + spec_.source + "' gave no iCalendar text";
            return;
        }
        std::vector<CalendarEvent> events;
        std::string why;
        if (!calendar_events(s->value.text, now, now + int64_t(spec_.days) * 86400, spec_.max_events, events, why)) {
            problem_ = why;
            return;
        }
        problem_.clear();
        const epd::Font &font = *font_;
        const int32_t line = epd_font_height(font_);
        int32_t y = 0;
        for (const CalendarEvent &e : events) {
            // Only whole lines are drawn: with lines of 16 in a box 50 high they start at 0, 16
            // and 32, and a fourth would end at 64. Leaving before next_ is updated keeps events
            // that are not shown from causing redraws.
            if (y + line > spec_.height) break;
            box.text(epd::TextBox{0, y, spec_.width, 0, static_cast<epd::Align>(spec_.align), true},
                     when(e, now) + " " + e.summary, font, colour_of(spec_.colour));
            y += line;
            if (e.start > now) next_ = std::min(next_, double(e.start));
            if (e.end > now) next_ = std::min(next_, double(e.end));
        }
        next_ = std::min(next_, midnight_after(now));
    }

    double next_change(double) const override { return next_; }

private:
    static double midnight_after(int64_t now)
    {
        const time_t t = time_t(now);
        struct tm local {};
        localtime_r(&t, &local);
        local.tm_mday += 1;
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        // -1 has mktime work out summer time for the new date, so a day of 23 or 25 hours still
        // ends at local midnight. It also carries an overflowing day: 32 January becomes 1
        // February.
        local.tm_isdst = -1;
        return double(mktime(&local));
    }

    std::string when(const CalendarEvent &e, int64_t now) const
    {
        const time_t start = time_t(e.start), at = time_t(now);
        struct tm s {
        }, n{};
        localtime_r(&start, &s);
        localtime_r(&at, &n);
        const bool today = s.tm_year == n.tm_year && s.tm_yday == n.tm_yday;
        // An event already under way loses its weekday even if it began on an earlier day: a timed
        // one shows its start time alone, a day-long one "today".
        const char *format = e.all_day ? (today || e.start <= now ? "today" : "%a") : today || e.start <= now ? "%H:%M"
                                                                                                              : "%a %H:%M";
        if (std::string(format) == "today") return "today";
        char text[64] = "";
        if (locale_ != (locale_t)0) {
            strftime_l(text, sizeof text, format, &s, locale_);
        } else {
            strftime(text, sizeof text, format, &s);
        }
        return text;
    }

    const EpdFont *font_;
    locale_t locale_;
    double next_ = INFINITY;
};

}  // namespace

std::unique_ptr<Widget> make_agenda_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why)
{
    const EpdFont *font = fonts.get(spec.font, spec.size, why);
    locale_t locale;
    if (!font || !open_locale(spec.locale, locale, why)) return nullptr;
    return std::make_unique<AgendaWidget>(spec, font, locale);
}

}  // namespace epd_dash
