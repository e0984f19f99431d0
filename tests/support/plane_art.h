// Looking at the paint library's planes in tests: pixels as characters, sets of painted
// pixels, and small expected pictures written as rows of text.
//
// Pixel characters: '.' white, '#' black, 'r' red, '*' black and red at once.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace epd_plane_art {

using Pixel = std::pair<int, int>;  // (x, y) on the canvas
using Pixels = std::set<Pixel>;

// The panel's two canvases, both planes cleared to white. Portrait: 122 x 250, rotation 0,
// canvas pixel = plane pixel. Landscape: the demo's 250 x 122, rotation 90.
void Portrait();
void Landscape();

// The pixel at plane column px, plane row py.
char PlanePixel(int px, int py);

// The canvas pixel (x, y) of the canvas set up above, read with the panel's own geometry
// (landscape (x, y) is plane column 121 - y, row x), not through the library.
char CanvasPixel(int x, int y);

// Every canvas pixel that is not white.
Pixels Painted();

// The pixels of a w x h rectangle whose top-left is (x, y).
Pixels Block(int x, int y, int w, int h);

// Checks that the canvas shows `rows` with its top-left at (x, y), and that nothing
// outside that window is painted.
::testing::AssertionResult ShowsOnly(int x, int y, const std::vector<std::string> &rows);

// True when the six bits after the last pixel of every plane row still hold `bit_value`
// in both planes.
bool PaddingIs(int bit_value);

struct Snapshot {
    std::array<uint8_t, 4000> bw;
    std::array<uint8_t, 4000> red;
    bool operator==(const Snapshot &o) const { return bw == o.bw && red == o.red; }
    bool operator!=(const Snapshot &o) const { return !(*this == o); }
};
Snapshot Take();
// What a failed comparison shows: how many bits of each plane are clear.
void PrintTo(const Snapshot &s, std::ostream *os);

}  // namespace epd_plane_art
