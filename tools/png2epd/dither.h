// Colour reduction in linear light: a picture of linear RGB values (0-1) at the panel's
// size becomes the panel's colours, with error diffusion or an ordered matrix, so that an
// area's average light is kept (a mid-grey comes out as half its pixels white).
#pragma once

#include <vector>

#include "planes.h"

namespace png2epd {

struct LinearPicture {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;  // width * height * 3, row by row
};

// The sRGB curve undone: 8-bit value to linear light.
float linear_of(uint8_t srgb);

enum class DitherKind { Diffusion, Ordered };

// With `red` false only black and white are used, by luminance.
epdimage::Picture dither(const LinearPicture &picture, DitherKind kind, bool red);

}  // namespace png2epd
