// Pictures in memory: 8-bit RGBA pixels, row by row, and the limits every decoder keeps to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace epd_image {

// Refused before any pixel memory is allocated.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 32u * 1024u * 1024u;  // 128 MiB of RGBA
// Inputs larger than this are not read at all.
constexpr uint64_t kMaxFileBytes = 256u * 1024u * 1024u;

struct Rgba {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, row by row, R G B A

    Rgba() = default;
    Rgba(uint32_t w, uint32_t h, uint8_t fill = 255)
        : width(w), height(h), pixels(size_t(w) * h * 4, fill) {}
    const uint8_t *at(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 4]; }
    uint8_t *at(uint32_t x, uint32_t y) { return &pixels[(size_t(y) * width + x) * 4]; }
};

// Whether a width x height picture is within the limits above.
inline bool within_limits(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

}  // namespace epd_image
