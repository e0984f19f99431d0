// The time in a strftime format and a locale of the user's, redrawn when what it shows
// changes: each second for formats with seconds, else each minute.
#include <clocale>
#include <ctime>
#include <locale.h>

#include "widget_types.h"

namespace epd_dash {

namespace {

// Shows the current local time through strftime and tells the caller when the text can next
// differ. The constructor scans the format once with shows_seconds() and keeps the answer in
// seconds_, which sets the step next_change() uses. draw() formats the time with the widget's own
// locale if it has one and passes the text to draw_text_in_box(), the helper shared with the text
// and value widgets.
bool shows_seconds(const std::string &format)
{
    for (size_t i = 0; i + 1 < format.size(); i++) {
        if (format[i] != '%') continue;
        const char c = format[i + 1];
        if (c == 'S' || c == 'T' || c == 's' || c == 'r' || c == 'c' || c == 'X' || c == '+') return true;
        // Skips the character after the '%', so that in "%%S" the second '%' is not taken for the
        // start of "%S".
        i++;
    }
    return false;
}

class ClockWidget : public Widget {
public:
    ClockWidget(const WidgetSpec &spec, const EpdFont *font, locale_t locale)
        : Widget(spec), font_(font), locale_(locale), seconds_(shows_seconds(spec.format))
    {
    }
    ~ClockWidget() override
    {
        if (locale_ != (locale_t)0) freelocale(locale_);
    }

    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        const time_t t = time_t(std::floor(context.now));
        struct tm local {};
        localtime_r(&t, &local);
        char text[256] = "";
        if (locale_ != (locale_t)0) {
            strftime_l(text, sizeof text, spec_.format.c_str(), &local, locale_);
        } else {
            strftime(text, sizeof text, spec_.format.c_str(), &local);
        }
        draw_text_in_box(box, spec_, font_, text, colour_of(spec_.colour), false);
    }

    double next_change(double now) const override
    {
        const double step = seconds_ ? 1 : 60;
        // The result is later than now even on a boundary: with a step of 60, both 120 and 125.4
        // give 180.
        return (std::floor(now / step) + 1) * step;
    }

private:
    const EpdFont *font_;
    locale_t locale_;
    bool seconds_;
};

}  // namespace

std::unique_ptr<Widget> make_clock_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why)
{
    const EpdFont *font = fonts.get(spec.font, spec.size, why);
    if (!font) return nullptr;
    locale_t locale;
    if (!open_locale(spec.locale, locale, why)) return nullptr;
    return std::make_unique<ClockWidget>(spec, font, locale);
}

}  // namespace epd_dash
