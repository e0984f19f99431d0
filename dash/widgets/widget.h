// A widget draws one thing into its own box: a canvas of the widget's size, cleared to its
// background before each draw. What it shows comes from the value store and the clock.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <epd2in13.hpp>

#include "font_book.h"
#include "layout.h"
#include "value_store.h"

namespace epd_dash {

struct DrawContext {
    const ValueStore &values;
    double now;  // seconds since the epoch
};

epd::Colour colour_of(Ink ink);

class Widget {
public:
    explicit Widget(const WidgetSpec &spec) : spec_(spec) {}
    virtual ~Widget() = default;
    Widget(const Widget &) = delete;
    Widget &operator=(const Widget &) = delete;

    const WidgetSpec &spec() const { return spec_; }
    virtual void draw(epd::Canvas &box, const DrawContext &context) = 0;
    // The next time after `now` at which it would draw otherwise by itself (a clock's next
    // minute); infinity when only new values change it.
    virtual double next_change(double /*now*/) const { return INFINITY; }
    // The sources it shows, for the mark a failing one puts on it.
    std::vector<std::string> sources() const;
    // What kept the last draw from showing what it should ("" when nothing did).
    const std::string &problem() const { return problem_; }

protected:
    WidgetSpec spec_;
    std::string problem_;
};

// The widget a spec describes, with its fonts loaded and its history asked for; null with
// `why` when it cannot be made (a font that cannot be found, a locale not installed).
std::unique_ptr<Widget> make_widget(const WidgetSpec &spec, FontBook &fonts, ValueStore &values, std::string &why);

// The text a template shows now: each field's value in its format, "--" for one not known.
std::string fill_template(const Template &t, const ValueStore &values);

}  // namespace epd_dash
