// What tests and programs see of the emulated panel: the controller's RAM, its state and
// the glass, in the physical and the landscape view.
#include "sim_internal.h"

namespace epd_sim {

// Each look holds the header, so a test may look while a thread of its own drives it.
bool ram_bit(int ram, int column, int row)
{
    const auto held = detail::hold_header();
    return detail::state().ctl.ram_bit(ram, column, row);
}

uint8_t ram_byte(int ram, int xbyte, int row)
{
    const auto held = detail::hold_header();
    return detail::state().ctl.ram_byte(ram, xbyte, row);
}

bool asleep()
{
    const auto held = detail::hold_header();
    return detail::state().ctl.asleep();
}
bool busy()
{
    const auto held = detail::hold_header();
    return detail::state().ctl.busy(detail::clock_ns());
}
bool in_reset()
{
    const auto held = detail::hold_header();
    return detail::state().ctl.in_reset();
}
int redraw_count()
{
    const auto held = detail::hold_header();
    return detail::state().ctl.redraws();
}

Colour shown(int column, int row)
{
    const auto held = detail::hold_header();
    return detail::state().ctl.shown(column, row);
}

Colour landscape(int x, int y) { return shown(kPanelColumns - 1 - y, x); }

std::vector<std::string> landscape_ascii()
{
    std::vector<std::string> lines;
    for (int y = 0; y < kPanelColumns; ++y) {
        std::string line(kPanelRows, '.');
        for (int x = 0; x < kPanelRows; ++x) {
            const Colour colour = landscape(x, y);
            if (colour == Colour::Black) line[x] = '#';
            if (colour == Colour::Red) line[x] = 'r';
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace epd_sim
