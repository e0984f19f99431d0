/*
 * Reads the paint library's two planes directly and turns them into characters, sets of pixels and
 * test results. Portrait() or Landscape() comes first, since the canvas size and mapping follow
 * the rotation found in the library's descriptor. Canvas lookups then go through the plane lookup
 * down to single bits, and the picture check builds on them.
 */
#include "support/plane_art.h"

#include <cstring>
#include <sstream>

#include "epd_gui.h"

namespace epd_plane_art {
namespace {

constexpr int kColumns = 122;  // plane pixels per row
constexpr int kRows = 250;
// Bytes per row: 128 bits, of which 122 are pixels and 6 padding. Over 250 rows that makes the
// 4000 bytes of a Snapshot plane.
constexpr int kPitch = 16;

// Column 121 is byte 15 of its row, mask 0x40. There is no range check, so callers must stay
// within the plane.
bool Bit(const uint8_t *plane, int px, int py)
{
    return (plane[px / 8 + py * kPitch] & (0x80 >> (px % 8))) != 0;
}

bool IsLandscape() { return Image.rotate == 90; }

int CanvasWidth() { return IsLandscape() ? kRows : kColumns; }
int CanvasHeight() { return IsLandscape() ? kColumns : kRows; }

}  // namespace

void Portrait()
{
    Image_Init(BWimage, kColumns, kRows, 0, 255);
    Gui_Clear(0xFF);
}

void Landscape()
{
    Image_Init(BWimage, kColumns, kRows, 90, 255);
    Gui_Clear(0xFF);
}

char PlanePixel(int px, int py)
{
    // A clear bit is ink, in either plane.
    bool black = !Bit(BWimage, px, py);
    bool red = !Bit(RWimage, px, py);
    if (black && red) return '*';
    if (black) return '#';
    if (red) return 'r';
    return '.';
}

char CanvasPixel(int x, int y)
{
    // Off the canvas gives a character no pixel has, so an expected picture that runs over the
    // edge fails instead of matching as white.
    if (x < 0 || y < 0 || x >= CanvasWidth() || y >= CanvasHeight()) return '?';
    return IsLandscape() ? PlanePixel(kColumns - 1 - y, x) : PlanePixel(x, y);
}

Pixels Painted()
{
    Pixels out;
    for (int y = 0; y < CanvasHeight(); y++)
        for (int x = 0; x < CanvasWidth(); x++)
            if (CanvasPixel(x, y) != '.') out.insert({x, y});
    return out;
}

Pixels Block(int x, int y, int w, int h)
{
    Pixels out;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) out.insert({x + i, y + j});
    return out;
}

::testing::AssertionResult ShowsOnly(int x, int y, const std::vector<std::string> &rows)
{
    std::ostringstream diff;
    bool ok = true;
    std::vector<std::string> actual;
    for (size_t j = 0; j < rows.size(); j++) {
        std::string line;
        for (size_t i = 0; i < rows[j].size(); i++) line += CanvasPixel(x + (int)i, y + (int)j);
        if (line != rows[j]) ok = false;
        actual.push_back(line);
    }
    std::vector<Pixel> outside;
    // Rows may differ in length: a pixel to the right of a short row counts as outside even where
    // a longer row reaches that far. The row index is checked before it is used.
    for (const Pixel &p : Painted()) {
        int i = p.first - x;
        int j = p.second - y;
        bool inside = j >= 0 && j < (int)rows.size() && i >= 0 && i < (int)rows[j].size();
        if (!inside) outside.push_back(p);
    }
    if (ok && outside.empty()) return ::testing::AssertionSuccess();
    if (!outside.empty()) {
        diff << outside.size() << " pixels painted outside the picture, first ("
             << outside[0].first << ", " << outside[0].second << ")";
    }
    diff << "\nexpected at (" << x << ", " << y << "):";
    for (const std::string &r : rows) diff << "\n  " << r;
    diff << "\nactual:";
    for (const std::string &r : actual) diff << "\n  " << r;
    return ::testing::AssertionFailure() << diff.str();
}

bool PaddingIs(int bit_value)
{
    for (int py = 0; py < kRows; py++)
        for (int px = kColumns; px < kPitch * 8; px++)
            if (Bit(BWimage, px, py) != (bit_value != 0) || Bit(RWimage, px, py) != (bit_value != 0))
                return false;
    return true;
}

Snapshot Take()
{
    Snapshot s;
    std::memcpy(s.bw.data(), BWimage, s.bw.size());
    std::memcpy(s.red.data(), RWimage, s.red.size());
    return s;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Snapshot's namespace.
// Padding bits are counted too.
void PrintTo(const Snapshot &s, std::ostream *os)
{
    auto clear_bits = [](const std::array<uint8_t, 4000> &plane) {
        int n = 0;
        for (uint8_t b : plane)
            for (int i = 0; i < 8; i++) n += (b >> i & 1) == 0;
        return n;
    };
    *os << "planes with " << clear_bits(s.bw) << " black and " << clear_bits(s.red) << " red bits";
}

}  // namespace epd_plane_art
