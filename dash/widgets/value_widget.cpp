// A number in its format with its unit, in red when it is outside warn_below..warn_above.
#include "widget_types.h"

namespace epd_dash {

namespace {

class ValueWidget : public Widget {
public:
    ValueWidget(const WidgetSpec &spec, const EpdFont *font) : Widget(spec), font_(font) {}
    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        const Resolved r = context.values.lookup(*spec_.value);
        std::string text = "--";
        epd::Colour ink = colour_of(spec_.colour);
        if (r.number) {
            if (!format_number(*r.number, spec_.format, text)) text = r.text;
            if ((spec_.warn_above && *r.number > *spec_.warn_above) || (spec_.warn_below && *r.number < *spec_.warn_below)) {
                ink = epd::Colour::Red;
            }
        } else if (r.found) {
            text = r.text;
        }
        text += spec_.unit;  // as written: " °C" with its space, "%" or "°" without
        draw_text_in_box(box, spec_, font_, text, ink, false);
    }

private:
    const EpdFont *font_;
};

}  // namespace

std::unique_ptr<Widget> make_value_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why)
{
    const EpdFont *font = fonts.get(spec.font, spec.size, why);
    return font ? std::make_unique<ValueWidget>(spec, font) : nullptr;
}

}  // namespace epd_dash
