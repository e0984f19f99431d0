// The tone controls (Tone in convert.h) on a target-sized picture, at the panel's pixels:
// worked in sRGB values as an image editor does, each step clamped to the range.
#pragma once

#include "convert.h"
#include "scale.h"

namespace epd_convert {

// Applies `tone` to the covered part of `frame` (the letterbox stays white).
void apply_tone(Frame &frame, const Tone &tone);

}  // namespace epd_convert
