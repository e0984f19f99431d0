// Scaling a picture to a target size by area average in linear light, transparency
// composited over white: each target pixel is the light of the part of the source it
// covers, fitted (the picture whole, centred on white) or cropped (the target filled).
#pragma once

#include <vector>

#include "dither.h"
#include "picture.h"

namespace epd_convert {

// A target-sized picture in linear light, with the part the source covers; around it (the
// letterbox) it is white paper.
struct Frame {
    int width = 0;
    int height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // covered: [left, right) x [top, bottom)
    std::vector<Light> light;                      // row by row
    // When not empty, `light` in 8-bit sRGB values as srgb_rounded gives them, known without
    // working them out (pixels copied from the source); to be cleared when `light` changes.
    std::vector<epd_image::Rgb> srgb;

    Light &at(int x, int y) { return light[size_t(y) * width + x]; }
    const Light &at(int x, int y) const { return light[size_t(y) * width + x]; }
    bool covers(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The source scaled to width x height (each at least 1); `crop` fills the target.
Frame scale_to(const epd_image::Rgba &source, int width, int height, bool crop);

}  // namespace epd_convert
