// The widget types, each in a file of its own.
#pragma once

#include <memory>
#include <string>

#include <locale.h>

#include "widget.h"

namespace epd_dash {

std::unique_ptr<Widget> make_text_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why);
std::unique_ptr<Widget> make_clock_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why);
std::unique_ptr<Widget> make_value_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why);
std::unique_ptr<Widget> make_bar_widget(const WidgetSpec &spec);
std::unique_ptr<Widget> make_chart_widget(const WidgetSpec &spec, ValueStore &values);
std::unique_ptr<Widget> make_picture_widget(const WidgetSpec &spec);
std::unique_ptr<Widget> make_qr_widget(const WidgetSpec &spec);
std::unique_ptr<Widget> make_rule_widget(const WidgetSpec &spec);
std::unique_ptr<Widget> make_calendar_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why);
std::unique_ptr<Widget> make_agenda_widget(const WidgetSpec &spec, FontBook &fonts, std::string &why);

// The locale of LC_TIME `name` names (empty: none, the program's own); false with `why` when
// it is not installed.
bool open_locale(const std::string &name, locale_t &out, std::string &why);

// One line or wrapped text in the whole box, as text, clock and value widgets draw it.
void draw_text_in_box(epd::Canvas &box, const WidgetSpec &spec, const EpdFont *font, const std::string &text,
                      epd::Colour ink, bool wrap);

}  // namespace epd_dash
