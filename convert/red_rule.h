// Which pixels may become red: a weight from 0 (black and white only) to 1 (as red as the
// reduction finds it) for each colour, by the rule the options name.
#pragma once

#include "convert.h"

namespace epd_convert {

// The red weight of an sRGB colour (each channel 0-255):
// - Strong: the colour's hue and saturation near the panel's red. Full for hues from 15
//   degrees towards magenta to 9 degrees towards orange, none past 30 and 13 degrees (a red
//   cup in a photo lies at 8-12, an orange suit at 13-16, skin and wood at 18-35); full
//   from a saturation (chroma over the brightest channel) of 0.65, none below 0.5; and full
//   from a chroma of 70 levels, none below 40, so that dark and pale colours stay black and
//   white. Skin, wood and orange get none; a strong red gets all.
// - Any: every colour but grey, full from a chroma of 24 levels, none up to 8.
// - None: nothing.
float red_weight(uint8_t r, uint8_t g, uint8_t b, RedRule rule);

// red_weight of each colour of [from, to), into `out`.
void red_weights(const epd_image::Rgb *from, const epd_image::Rgb *to, RedRule rule, float *out);

}  // namespace epd_convert
