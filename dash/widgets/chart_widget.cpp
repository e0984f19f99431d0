// A sparkline of a value's history, kept in memory from the program's start: the last
// `points` values (the box's width by default) across the box, scaled to min..max or to
// what the history holds; red when the latest value warns.
#include <algorithm>

#include "widget_types.h"

namespace epd_dash {

namespace {

class ChartWidget : public Widget {
public:
    ChartWidget(const WidgetSpec &spec, size_t points) : Widget(spec), points_(points) {}
    void draw(epd::Canvas &box, const DrawContext &context) override
    {
        const std::deque<double> *history = context.values.history(*spec_.value);
        if (!history || history->empty()) return;
        const auto [lo_it, hi_it] = std::minmax_element(history->begin(), history->end());
        double lo = spec_.min ? *spec_.min : *lo_it, hi = spec_.max ? *spec_.max : *hi_it;
        if (!(hi > lo)) {
            lo -= 1;
            hi += 1;
        }
        const double last = history->back();
        const bool warn = (spec_.warn_above && last > *spec_.warn_above) || (spec_.warn_below && last < *spec_.warn_below);
        const epd::Colour ink = warn ? epd::Colour::Red : colour_of(spec_.colour);
        const int32_t w = spec_.width, h = spec_.height;
        auto y_of = [&](double v) {
            const double share = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
            return int32_t(std::lround((1 - share) * (h - 1)));
        };
        // The newest value at the right edge, one step for each older one to the left.
        const size_t n = history->size();
        const double step = points_ > 1 ? double(w - 1) / double(points_ - 1) : 0;
        int32_t px = 0, py = 0;
        for (size_t i = 0; i < n; i++) {
            const int32_t x = int32_t(std::lround((w - 1) - double(n - 1 - i) * step));
            const int32_t y = y_of((*history)[i]);
            if (i == 0) {
                box.pixel(x, y, ink);
            } else {
                box.line(px, py, x, y, ink);
            }
            px = x;
            py = y;
        }
    }

private:
    size_t points_;
};

}  // namespace

std::unique_ptr<Widget> make_chart_widget(const WidgetSpec &spec, ValueStore &values)
{
    const size_t points = spec.points ? spec.points : size_t(std::max(spec.width, 2));
    values.track(*spec.value, points);
    return std::make_unique<ChartWidget>(spec, points);
}

}  // namespace epd_dash
