/*
 * Holds what the widget types share: the step from a spec to a widget object, the list of sources
 * a widget depends on, and the filling of templates. make_widget() hands each spec to the factory
 * of its type, and a null result from a factory is passed on with its reason in why.
 * fill_template() looks values up afresh on each call, so its text follows the store.
 */
#include "widget.h"

#include <algorithm>

#include "widget_types.h"

namespace epd_dash {

epd::Colour colour_of(Ink ink)
{
    return ink == Ink::Red ? epd::Colour::Red : ink == Ink::White ? epd::Colour::White
                                                                  : epd::Colour::Black;
}

std::vector<std::string> Widget::sources() const
{
    std::vector<std::string> out;
    if (spec_.value) out.push_back(spec_.value->source);
    for (const TemplatePart &p : spec_.text.parts) {
        if (p.is_field) out.push_back(p.field.source);
    }
    if (!spec_.source.empty()) out.push_back(spec_.source);
    // std::unique drops only neighbouring duplicates, hence the sort: a, b, a becomes a, a, b and
    // then a, b.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string fill_template(const Template &t, const ValueStore &values)
{
    std::string out;
    for (const TemplatePart &p : t.parts) {
        if (!p.is_field) {
            out += p.literal;
            continue;
        }
        const Resolved r = values.lookup(p.field);
        // Formats are tried in turn: as a number if there is one and a format is given, then as
        // text, and last the raw text. The empty branch is the case where format_number has
        // already filled shown.
        std::string shown;
        if (!r.found) {
            shown = "--";
        } else if (r.number && !p.spec.empty() && format_number(*r.number, p.spec, shown)) {
        } else if (!format_text(r.text, p.spec, shown)) {
            shown = r.text;
        }
        out += shown;
    }
    return out;
}

std::unique_ptr<Widget> make_widget(const WidgetSpec &spec, FontBook &fonts, ValueStore &values, std::string &why)
{
    switch (spec.type) {
    case WidgetType::Text: return make_text_widget(spec, fonts, why);
    case WidgetType::Clock: return make_clock_widget(spec, fonts, why);
    case WidgetType::Value: return make_value_widget(spec, fonts, why);
    case WidgetType::Bar: return make_bar_widget(spec);
    // The chart's factory needs the store itself, to have the value's history tracked before the
    // first draw.
    case WidgetType::Chart: return make_chart_widget(spec, values);
    case WidgetType::Picture: return make_picture_widget(spec);
    case WidgetType::Qr: return make_qr_widget(spec);
    case WidgetType::Rule: return make_rule_widget(spec);
    case WidgetType::Calendar: return make_calendar_widget(spec, fonts, why);
    case WidgetType::Agenda: return make_agenda_widget(spec, fonts, why);
    }
    return nullptr;
}

}  // namespace epd_dash
