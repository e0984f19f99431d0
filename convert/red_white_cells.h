// Which cells of the sRGB cube (kMixCell levels a side) have a red-white mix at their middle,
// worked out once by generators/mixgen from InkMixes and committed in red_white_cells.cpp, so
// that no process pays for it. For each red and green cell they form one run of blue cells.
#pragma once

#include <cstdint>

namespace epd_convert {

// The cells of the cube along one side.
constexpr int kCellsASide = 64;

// The blue cells [first, end) that are mixes; none where first == end.
struct BlueRun {
    uint8_t first, end;
};

// By red cell * kCellsASide + green cell.
extern const BlueRun kRedWhiteCells[kCellsASide * kCellsASide];

}  // namespace epd_convert
