// Pages and drawings: where their ink ends and their paper begins, and whether a result lost
// the ink its picture has.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "convert.h"

namespace epd_convert {

// Counts of each luminance 0-255.
using Histogram = std::array<uint64_t, 256>;

// The luminance (1-255) below which a page's pixels are black: Otsu's method parts its ink
// from its paper (where several splits part them equally well, two pure tones say, the
// middle one), and the threshold lies a quarter of the way from the paper's mean to the
// ink's, so that thin and pale strokes stay. A histogram of one tone gives 128.
int ink_threshold(const Histogram &histogram);

// The luminance below which `share` (0-1) of the histogram's pixels lie: the least threshold
// that makes at least that share black.
int threshold_for_share(const Histogram &histogram, double share);

// A warning when a result has almost no ink (under 1 pixel in 500 black or red) though its
// picture has some (at least 1 in 100 of its pixels clearly darker than white), naming the
// option that would keep it; empty otherwise. `inked` counts the result's black and red
// pixels, `histogram` the picture's luminances over the same pixels.
std::string ink_warning(const Histogram &histogram, uint64_t inked, Dither dither,
                        const Options &options);

}  // namespace epd_convert
