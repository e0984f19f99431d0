#include "panel_output.h"

#include <algorithm>

namespace dash {

PanelOutput::PanelOutput()
{
    // The dashboard plans its own full refreshes; the panel's policy stays off.
    const EpdRefreshPolicy off{0, 0, 0};
    panel_.set_policy(off);
}

epd::Error PanelOutput::full(const epd::Canvas &frame) { return panel_.show(frame, epd::Refresh::Full); }

epd::Error PanelOutput::partial(const epd::Canvas &frame, const std::vector<EpdRect> &boxes)
{
    if (boxes.empty()) return epd::Error::None;
    int32_t x0 = boxes[0].x, y0 = boxes[0].y, x1 = x0 + boxes[0].width, y1 = y0 + boxes[0].height;
    for (const EpdRect &b : boxes) {
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.width);
        y1 = std::max(y1, b.y + b.height);
    }
    return panel_.show(frame, epd::Refresh::Partial, EpdRect{x0, y0, x1 - x0, y1 - y0});
}

}  // namespace dash
