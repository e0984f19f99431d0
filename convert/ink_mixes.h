// Colours that are mixes of two of the panel's inks: the anti-aliased edge between red and
// white (a white label on a red bar, a red shape's soft outline) and the greys between black
// and white. Told apart by their CIELAB distance from the sRGB segments between the inks, so
// that a pink edge is seen as the red and white it is made of, not as a darker grey.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "palette.h"

namespace epd_convert {

// CIELAB (D65) of an 8-bit sRGB colour, worked in doubles.
struct Lab {
    double l, a, b;
};
Lab lab_of(double r, double g, double b);  // sRGB values 0-255, not rounded
Lab lab_of(const epd_image::Rgb &c);

// How near an ink mix counts: within this CIELAB distance of the segment.
constexpr double kMixDistance = 10.0;

// The side of the cells of the sRGB cube that red_white_cell reads.
constexpr int kMixCell = 4;

// A colour near both (a pale pink or a light grey, near white) is the mix of the segment it
// lies nearer.
enum MixBits : uint8_t {
    kRedWhiteMix = 1,    // within kMixDistance of the segment from red (the panel's or pure
                         // red) to white: becomes red or white, never black
    kBlackWhiteMix = 2,  // within kMixDistance of the greys: becomes black or white, never red
};

// Which mixes colours lie near, remembered by colour: drawings and pages have few.
class InkMixes {
public:
    InkMixes();
    // `red_matters`: whether the colour could otherwise be red (kBlackWhiteMix is only worked
    // out for colours too dark to be a red-white mix when it matters).
    uint8_t of(const epd_image::Rgb &c, bool red_matters);
    // Whether the middle colour of c's cell (kMixCell levels a side) is a red-white mix: a
    // photo's pixels are too many and too varied to work each out, and its cell moves a
    // colour by at most a few CIELAB units. The cells are read from red_white_cells.h, worked
    // out once by generators/mixgen.
    static bool red_white_cell(const epd_image::Rgb &c);
    // red_white_cell of each colour of [from, to), into `out` (1 or 0).
    static void red_white_cells(const epd_image::Rgb *from, const epd_image::Rgb *to, uint8_t *out);

    // For a red-white mix: whether it lies nearer the panel's red than white.
    static bool redder(const epd_image::Rgb &c);

private:
    std::vector<uint32_t> keys_;  // the colours remembered (bit 24 set when in use)
    std::vector<uint8_t> bits_;
};

}  // namespace epd_convert
