// Colour reduction in linear light: a picture of linear RGB values (0-1) at the panel's
// size becomes the panel's colours, with error diffusion or an ordered matrix, so that an
// area's average light is kept (a mid-grey comes out as half its pixels white).
#pragma once

#include <memory>

#include "planes.h"

namespace png2epd {

// One pixel's light in its three channels.
struct Light {
    float r, g, b;
};

// Made to be filled: its pixels start undefined.
struct LinearPicture {
    int width = 0;
    int height = 0;
    std::unique_ptr<Light[]> pixels;  // width * height, row by row

    LinearPicture(int w, int h) : width(w), height(h), pixels(new Light[size_t(w) * h]) {}
};

// The sRGB curve undone: 8-bit value to linear light.
float linear_of(uint8_t srgb);

enum class DitherKind { Diffusion, Ordered };

// With `red` false only black and white are used, by luminance.
epdimage::Picture dither(const LinearPicture &picture, DitherKind kind, bool red);

}  // namespace png2epd
