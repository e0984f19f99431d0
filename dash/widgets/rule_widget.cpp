// A line across the middle of its box: along the box's longer side, `thickness` pixels.
#include "widget_types.h"

namespace epd_dash {

namespace {

class RuleWidget : public Widget {
public:
    using Widget::Widget;
    void draw(epd::Canvas &box, const DrawContext &) override
    {
        const int32_t w = spec_.width, h = spec_.height, t = int32_t(spec_.thickness);
        const epd::Colour ink = colour_of(spec_.colour);
        const bool across = w >= h;
        const int32_t first = ((across ? h : w) - t) / 2;
        for (int32_t k = 0; k < t; k++) {
            const int32_t at = first + k;
            if (across) {
                box.line(0, at, w - 1, at, ink, 1, spec_.dotted);
            } else {
                box.line(at, 0, at, h - 1, ink, 1, spec_.dotted);
            }
        }
    }
};

}  // namespace

std::unique_ptr<Widget> make_rule_widget(const WidgetSpec &spec) { return std::make_unique<RuleWidget>(spec); }

}  // namespace epd_dash
