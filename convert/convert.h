// Turning a picture into the panel's two planes: turned, scaled to the panel (fitted on white
// or cropped), then reduced to the panel's colours. The plane layout is image/planes.h's.
#pragma once

#include <string>

#include "planes.h"
#include "png_codec.h"

namespace png2epd {

using epdimage::Colour;
using epdimage::kLandscapeHeight;
using epdimage::kLandscapeWidth;
using epdimage::kPlaneBytes;
using epdimage::kRowBytes;
using epdimage::pack;
using epdimage::Picture;
using epdimage::Planes;
using epdimage::render;
using epdimage::unpack;

enum class Fit {
    Letterbox,  // the whole picture, scaled to fit, on white
    Crop,       // the panel filled, the picture's overflow cut off evenly on both sides
};

enum class Separation {
    Nearest,    // by the dithering (nearest colour when there is none)
    Threshold,  // a redness test, then a luminance threshold; no dithering
};

enum class Dither {
    Auto,       // by the picture: None for drawings in the panel's colours, else Diffusion
    Diffusion,  // Floyd-Steinberg error diffusion, serpentine, in linear light
    Ordered,    // an 8 x 8 Bayer matrix in linear light: the same input gives the same dots
    None,       // each pixel the nearest colour
};

enum class Colours {
    BlackWhiteRed,
    BlackWhite,  // the red plane stays empty
};

struct Options {
    Fit fit = Fit::Letterbox;
    bool portrait = false;  // picture 122 wide x 250 high, as the panel stands upright
    int rotate = 0;         // the source turned clockwise by 0, 90, 180 or 270 degrees first
    Separation separation = Separation::Nearest;
    int luminance_threshold = 128;  // Threshold: darker than this is black
    int redness_threshold = 64;     // Threshold: R - max(G, B) at least this is red
    Dither dither = Dither::Auto;
    Colours colours = Colours::BlackWhiteRed;
};

// Whether the picture is drawn in the panel's colours: nine in ten of its pixels (over
// white where transparent) already near black, white or red. Such pictures (logos, drawings,
// the program's own assets) keep exact nearest colours; others are photos.
bool drawn_in_panel_colours(const epdimage::Rgba &source);

// What Dither::Auto (and Separation::Threshold, which never dithers) come to for `source`.
Dither chosen_dither(const epdimage::Rgba &source, const Options &options);

// Scales (area average, transparency over white, in sRGB values) to the target size of
// `options`, without turning.
epdimage::Rgba resample(const epdimage::Rgba &source, const Options &options);

// The colour one pixel becomes without dithering (alpha already composited on white).
Colour classify(uint8_t r, uint8_t g, uint8_t b, const Options &options);

// The picture as the panel will show it, in its own orientation (250 x 122, or 122 x 250
// with `portrait`).
Picture separate(const epdimage::Rgba &source, const Options &options);

// separate + pack.
Planes convert(const epdimage::Rgba &source, const Options &options);

// The two planes as C/C++ source: two `const uint8_t NAME[4000]` arrays, 16 bytes a line.
std::string asset_source(const Planes &planes, const std::string &bw_name,
                         const std::string &red_name, const std::string &origin);

}  // namespace png2epd
