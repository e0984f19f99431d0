// The panel's two bit planes and the one place their layout is packed and unpacked.
//
// Layout (the one the shifted-row full-frame transfers and the assets use): a 250 x 122
// landscape picture stored column by column, 250 rows of 16 bytes. Byte row r holds picture
// column r counted from the left; bit k of the row (bit 0 = most significant bit of its
// first byte) holds picture row k counted from the top. Black/white plane: 1 = white,
// 0 = black. Red plane: 1 = no red, 0 = red. Bits 122-127 of every row are not shown and
// are written as 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "palette.h"
#include "picture.h"

namespace epd_image {

constexpr int kLandscapeWidth = 250;
constexpr int kLandscapeHeight = 122;
constexpr int kRowBytes = 16;
constexpr int kPlaneBytes = kLandscapeWidth * kRowBytes;  // 4000

// A picture in the panel's colours: width x height, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    Picture() = default;
    Picture(int w, int h, Colour fill = Colour::White)
        : width(w), height(h), pixels(size_t(w) * h, fill) {}
    Colour at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    Colour &at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

struct Planes {
    std::array<uint8_t, kPlaneBytes> bw;
    std::array<uint8_t, kPlaneBytes> red;
};

// Where landscape pixel (x, y) lives in a plane: its byte and the bit inside it.
inline size_t plane_byte(int x, int y) { return size_t(x) * kRowBytes + size_t(y) / 8; }
inline uint8_t plane_bit(int y) { return uint8_t(0x80 >> (y % 8)); }

// Packs a 250 x 122 landscape or a 122 x 250 portrait picture into the two planes. A
// portrait picture is turned a quarter so that its top lies along the landscape's left
// edge: landscape (x, y) shows portrait (121 - y, x).
inline Planes pack(const Picture &picture)
{
    static_assert((kLandscapeHeight + 7) / 8 == kRowBytes, "a landscape column fills a plane row");
    const bool portrait = picture.width == kLandscapeHeight && picture.height == kLandscapeWidth;
    // Down a landscape column is along a picture column, or backwards along a portrait row.
    const ptrdiff_t down = portrait ? -1 : picture.width;
    const Colour *pixels = picture.pixels.data();
    Planes planes;
    for (int x = 0; x < kLandscapeWidth; x++) {
        ptrdiff_t i = portrait ? ptrdiff_t(x) * kLandscapeHeight + kLandscapeHeight - 1 : x;
        uint8_t *bw = &planes.bw[plane_byte(x, 0)];
        uint8_t *red = &planes.red[plane_byte(x, 0)];
        for (int y = 0; y < kLandscapeHeight; y += 8) {
            // Eight pixels to a byte, the first in the most significant bit; the bits after
            // the last row stay 1.
            unsigned black_bits = 0, red_bits = 0;
            const int rows = kLandscapeHeight - y < 8 ? kLandscapeHeight - y : 8;
            for (int k = 0; k < rows; k++, i += down) {
                const unsigned bit = 0x80u >> k;
                black_bits |= pixels[i] == Colour::Black ? bit : 0;
                red_bits |= pixels[i] == Colour::Red ? bit : 0;
            }
            *bw++ = uint8_t(~black_bits);
            *red++ = uint8_t(~red_bits);
        }
    }
    return planes;
}

// What two planes show, landscape: red over black over white.
inline Picture unpack(const uint8_t *bw, const uint8_t *red)
{
    Picture picture(kLandscapeWidth, kLandscapeHeight);
    for (int y = 0; y < kLandscapeHeight; y++) {
        for (int x = 0; x < kLandscapeWidth; x++) {
            const size_t byte = plane_byte(x, y);
            const uint8_t bit = plane_bit(y);
            picture.at(x, y) = !(red[byte] & bit)  ? Colour::Red
                               : !(bw[byte] & bit) ? Colour::Black
                                                   : Colour::White;
        }
    }
    return picture;
}

// A picture in the panel's colours as RGBA in the palette, each pixel `scale` x `scale`.
inline Rgba render(const Picture &picture, int scale)
{
    Rgba out(uint32_t(picture.width * scale), uint32_t(picture.height * scale));
    for (uint32_t y = 0; y < out.height; y++) {
        for (uint32_t x = 0; x < out.width; x++) {
            const Rgb c = rgb_of(picture.at(int(x) / scale, int(y) / scale));
            uint8_t *p = out.at(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace epd_image
