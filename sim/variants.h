// How the glass reads the controller's RAM at a redraw, and the other points where the
// emulator's reading and its variants (Config::variants) part ways. Not part of the
// emulator's interface.
#pragma once

#include "panel_controller.h"

namespace epd_sim {

// Whether the reset pulse puts the registers back to their defaults.
bool reset_clears_registers(unsigned variants);

// What one pixel of the glass shows after a refresh that showed `before` there, from its
// bit in the black/white RAM (`white`) and in the red RAM: the reading pixel by pixel,
// which redraw_glass follows eight pixels at a time.
Colour redrawn_pixel(Colour before, bool white, bool red, unsigned variants, bool partial);

// Redraws the glass from the controller's RAM; `partial` for a refresh that drives black
// and white only.
void redraw_glass(const PanelController &controller, Colour (&glass)[kPanelRows][kPanelColumns],
                  bool partial);

}  // namespace epd_sim
