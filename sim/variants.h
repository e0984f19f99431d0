// How the glass reads the controller's RAM at a redraw, and the other points where the
// emulator's reading and its variants (Config::variants) part ways. Not part of the
// emulator's interface.
#pragma once

#include "sim_internal.h"

namespace epdsim {
namespace detail {

// Display update control 1 (0x21): its second byte, which holds the source select.
void note_update_control(uint8_t second_byte);

// Whether the reset pulse puts the registers back to their defaults.
bool reset_clears_registers();

// What the glass at (column, row) shows after a redraw that showed `before` there;
// `partial` for a refresh that drives black and white only.
Colour redrawn_pixel(Colour before, int column, int row, bool partial);

}  // namespace detail
}  // namespace epdsim
