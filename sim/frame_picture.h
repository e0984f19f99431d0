// The picture of what a panel's glass shows, in the landscape view the demo draws (250 x
// 122: picture pixel (x, y) is RAM row x, column 121 - y), as palette indices and as a
// palette PNG. Not part of the emulator's interface.
#pragma once

#include "panel_controller.h"
#include "png_palette.h"

#include <cstdint>
#include <string>
#include <vector>

namespace epd_sim {

// The palette of every frame: white, black and red at indices 0, 1 and 2, as Colour counts
// them. The glass shows one of these three for every pixel (a pixel black in one RAM and
// red in the other shows red, or black under the red-over-black variant).
void landscape_picture(const PanelController &controller, epd_image::IndexedPicture &picture);

// The landscape view, each pixel `scale` x `scale` (clamped to 1-16), as PNG bytes.
bool landscape_png(const PanelController &controller, int scale, std::vector<uint8_t> &png,
                   std::string &error);

}  // namespace epd_sim
