// The panel as the run loop uses it: full refreshes, and partial ones of several boxes in
// one refresh.
#pragma once

#include <vector>

#include <epd2in13.hpp>

namespace epd_dash {

class PanelOutput {
public:
    PanelOutput();
    epd::Error error() { return panel_.error(); }
    EpdPanel *handle() { return panel_.handle(); }

    epd::Error full(const epd::Canvas &frame);
    epd::Error partial(const epd::Canvas &frame, const std::vector<EpdRect> &boxes);
    epd::Error sleep() { return panel_.sleep(); }

private:
    epd::Panel panel_;
};

}  // namespace epd_dash
