#include "panel_output.h"

namespace epd_dash {

// The dashboard plans its own full refreshes: the panel's policy stays off, as it is opened.
PanelOutput::PanelOutput() = default;

epd::Error PanelOutput::full(const epd::Canvas &frame) { return panel_.show(frame, epd::Refresh::Full); }

epd::Error PanelOutput::partial(const epd::Canvas &frame, const std::vector<EpdRect> &boxes)
{
    if (boxes.empty()) return epd::Error::None;
    return epd::error_of(epd_panel_show_boxes(panel_.handle(), frame.handle(), boxes.data(), uint32_t(boxes.size())));
}

}  // namespace epd_dash
