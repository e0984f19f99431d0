// This month as a grid: the month's name, the weekdays from Monday, the days in rows of
// weeks, today in white on black; drawn again at midnight.
#include <clocale>
#include <ctime>
#include <locale.h>

#include "widget_types.h"

namespace epd_dash {

namespace {

// Lays out the current month in a grid of seven columns and eight rows, and asks for a redraw at
// the next local midnight. draw() lets mktime find the weekday of the 1st and the length of the
// month, so there is no table of month lengths or leap years. Text for the month and weekdays goes
// through time_text(), which uses the widget's locale if it has one. open_locale() here also
// serves the clock and agenda factories; a locale it opens is freed by the widget that receives
// it.
double next_midnight(double now)
{
    const time_t t = time_t(std::floor(now));
    struct tm local {};
    localtime_r(&t, &local);
    local.tm_mday += 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return double(mktime(&local));
}

class CalendarWidget : public Widget {
public:
    CalendarWidget(const WidgetSpec &spec, const EpdFont *font, locale_t locale)
        : Widget(spec), font_(font), locale_(locale)
    {
    }
    ~CalendarWidget() override
    {
        if (locale_ != (locale_t)0) freelocale(locale_);
    }

    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        const time_t t = time_t(std::floor(context.now));
        struct tm today {};
        localtime_r(&t, &today);
        const epd::Font &font = *font_;
        const epd::Colour ink = colour_of(spec_.colour);
        // Eight rows are the month's name, the weekdays and up to six weeks. The division drops
        // the remainder, so a box 250 wide gets columns of 35 and leaves 5 pixels free at the
        // right.
        const int32_t cell_w = spec_.width / 7, row_h = spec_.height / 8;
        box.text(epd::TextBox{0, 0, spec_.width, 0, epd::Align::Centre, true}, time_text("%B %Y", today), font, ink);
        // Weekday names from a Monday: 4 January 2027 was one.
        struct tm day {};
        day.tm_year = 127;
        day.tm_mon = 0;
        for (int i = 0; i < 7; i++) {
            day.tm_mday = 4 + i;
            // strftime takes %a from tm_wday and does not derive it from the date, so it must be
            // set here: 1 to 6, then 0 for Sunday.
            day.tm_wday = (1 + i) % 7;
            std::string name = time_text("%a", day);
            box.text(epd::TextBox{i * cell_w, row_h, cell_w, 0, epd::Align::Centre, false}, name.substr(0, 2), font, ink);
        }
        struct tm first = today;
        first.tm_mday = 1;
        first.tm_isdst = -1;
        // Called for its side effect: it fills in tm_wday for the 1st, which is still today's
        // weekday in the copy.
        mktime(&first);
        // Turns a week counted from Sunday into one counted from Monday: Sunday 0 becomes 6,
        // Monday 1 becomes 0.
        const int lead = (first.tm_wday + 6) % 7;  // days of the week before the 1st, from Monday
        struct tm probe = first;
        for (int d = 1; d <= 31; d++) {
            probe = first;
            probe.tm_mday = d;
            probe.tm_isdst = -1;
            mktime(&probe);
            // mktime carries a day the month lacks into the next one, so 31 April comes back as 1
            // May and ends the loop.
            if (probe.tm_mon != first.tm_mon) break;
            // If the 1st is a Wednesday, lead is 2 and the 15th gets slot 16: column 2, row 2 + 2
            // = 4.
            const int slot = lead + d - 1;
            const int32_t x = (slot % 7) * cell_w, y = (2 + slot / 7) * row_h;
            const bool is_today = d == today.tm_mday;
            if (is_today) box.rectangle(x, y, x + cell_w - 1, y + row_h - 1, ink, epd::Fill::Solid);
            box.text(epd::TextBox{x, y, cell_w, 0, epd::Align::Centre, false}, std::to_string(d), font,
                     is_today ? epd::Colour::White : ink);
        }
    }

    double next_change(double now) const override { return next_midnight(now); }

private:
    std::string time_text(const char *format, const struct tm &t) const
    {
        char text[128] = "";
        if (locale_ != (locale_t)0) {
            strftime_l(text, sizeof text, format, &t, locale_);
        } else {
            strftime(text, sizeof text, format, &t);
        }
        return text;
    }

    const EpdFont *font_;
    locale_t locale_;
};

}  // namespace

bool open_locale(const std::string &name, locale_t &out, std::string &why)
{
    // A null locale together with true means that none was asked for; the widgets then use plain
    // strftime.
    out = (locale_t)0;
    if (name.empty()) return true;
    out = newlocale(LC_TIME_MASK, name.c_str(), (locale_t)0);
    if (out == (locale_t)0) why = "locale '" + name + "' is not installed (locale -a lists those that are)";
    return out != (locale_t)0;
}

std::unique_ptr<Widget> make_calendar_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why)
{
    const EpdFont *font = fonts.get(spec.font, spec.size, why);
    locale_t locale;
    // The font is checked first, so a missing font returns before a locale is opened that would
    // need freeing.
    if (!font || !open_locale(spec.locale, locale, why)) return nullptr;
    return std::make_unique<CalendarWidget>(spec, font, locale);
}

}  // namespace epd_dash
