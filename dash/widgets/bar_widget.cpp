// A gauge: an outline and the part of it the value fills between min and max, from the
// left (a box wider than high) or from the bottom; red when the value warns.
#include <algorithm>

#include "widget_types.h"

namespace epd_dash {

namespace {

class BarWidget : public Widget {
public:
    using Widget::Widget;
    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        const int32_t w = spec_.width, h = spec_.height;
        const epd::Colour ink = colour_of(spec_.colour);
        box.rectangle(0, 0, w - 1, h - 1, ink);
        const Resolved r = context.values.lookup(*spec_.value);
        if (!r.number || w < 3 || h < 3) return;
        const double v = *r.number;
        const double share = std::clamp((v - *spec_.min) / (*spec_.max - *spec_.min), 0.0, 1.0);
        const bool warn = (spec_.warn_above && v > *spec_.warn_above) || (spec_.warn_below && v < *spec_.warn_below);
        const epd::Colour fill = warn ? epd::Colour::Red : ink;
        if (w >= h) {
            const int32_t filled = int32_t(std::lround(share * (w - 4)));
            if (filled > 0) box.rectangle(2, 2, 1 + filled, h - 3, fill, epd::Fill::Solid);
        } else {
            const int32_t filled = int32_t(std::lround(share * (h - 4)));
            if (filled > 0) box.rectangle(2, h - 2 - filled, w - 3, h - 3, fill, epd::Fill::Solid);
        }
    }
};

}  // namespace

std::unique_ptr<Widget> make_bar_widget(const WidgetSpec &spec) { return std::make_unique<BarWidget>(spec); }

}  // namespace epd_dash
