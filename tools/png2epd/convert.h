// Turning a picture into the panel's two planes.
//
// Plane layout (the one the shifted-row full-frame transfers take): a 250 x 122 landscape
// picture stored column by column, 250 rows of 16 bytes. Byte row r holds picture column r
// counted from the left; bit k of the row (bit 0 = most significant bit of its first byte)
// holds picture row k counted from the top. Black/white plane: 1 = white, 0 = black. Red
// plane: 1 = no red, 0 = red. Bits 122-127 of every row are not shown and are written as 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pngio.h"

namespace png2epd {

constexpr int kLandscapeWidth = 250;
constexpr int kLandscapeHeight = 122;
constexpr int kRowBytes = 16;
constexpr int kPlaneBytes = kLandscapeWidth * kRowBytes;  // 4000

enum class Colour : uint8_t { White, Black, Red };

enum class Fit {
    Letterbox,  // the whole picture, scaled to fit, on white
    Crop,       // the panel filled, the picture's overflow cut off evenly on both sides
};

enum class Separation {
    Nearest,    // nearest of pure black, white and red
    Threshold,  // photographs: a redness test, then a luminance threshold
};

struct Options {
    Fit fit = Fit::Letterbox;
    bool portrait = false;  // picture 122 wide x 250 high, as the panel stands upright
    Separation separation = Separation::Nearest;
    int luminance_threshold = 128;  // Threshold: darker than this is black
    int redness_threshold = 64;     // Threshold: R - max(G, B) at least this is red
};

// A picture at the panel's resolution: width x height colours, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
    Colour at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

struct Planes {
    std::array<uint8_t, kPlaneBytes> bw;
    std::array<uint8_t, kPlaneBytes> red;
};

// Scales (area average, transparency over white) to the target size of `options`.
pngio::Rgba resample(const pngio::Rgba &source, const Options &options);

// The colour one pixel becomes (alpha already composited on white).
Colour classify(uint8_t r, uint8_t g, uint8_t b, const Options &options);

// resample + classify: the picture as the panel will show it, in its own orientation
// (250 x 122, or 122 x 250 with `portrait`).
Picture separate(const pngio::Rgba &source, const Options &options);

// Packs a 250 x 122 landscape or a 122 x 250 portrait picture into the two planes.
Planes pack(const Picture &picture);

// The inverse for landscape: what the planes show, red over black over white.
Picture unpack(const uint8_t *bw, const uint8_t *red);

// The whole conversion.
Planes convert(const pngio::Rgba &source, const Options &options);

// The two planes as C/C++ source: two `const uint8_t NAME[4000]` arrays, 16 bytes a line.
std::string asset_source(const Planes &planes, const std::string &bw_name,
                         const std::string &red_name, const std::string &origin);

// A three-colour picture as RGBA, each pixel `scale` x `scale`.
pngio::Rgba render(const Picture &picture, int scale);

}  // namespace png2epd
