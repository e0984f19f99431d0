// The pictures the programs carry, 250 x 122 as the landscape view shows them.
#pragma once

#include "glyph_font.h"

namespace epd_imagegen {

// The panel's size and colours above two cats.
Picture picture_panel_facts(Font &font);
// A sun behind a cloud over a caption.
Picture picture_sun_cloud(Font &font);
// The clock's base picture: a title, a frame kept clear for the digit cells, a caption.
Picture picture_basemap(Font &font);

}  // namespace epd_imagegen
