#include "orientation.h"

#include <cstring>
#include <utility>

namespace epd_convert {
namespace {

struct TiffReader {
    const uint8_t *data;
    size_t size;
    bool little_endian;

    bool has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    uint16_t u16(size_t at) const
    {
        return little_endian ? uint16_t(data[at] | data[at + 1] << 8)
                             : uint16_t(data[at] << 8 | data[at + 1]);
    }
    uint32_t u32(size_t at) const
    {
        return little_endian ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16
                             : uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2));
    }
};

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Destination pixel (x, y) of a `width` x `height` picture takes source pixel number
// origin + x * across + y * down (counted row by row): each of the eight orientations is
// such a walk over the source.
struct Walk {
    int64_t origin, across, down;
};

epd_image::Rgba walked(const epd_image::Rgba &src, uint32_t width, uint32_t height, Walk walk)
{
    epd_image::Rgba out(width, height);
    const uint8_t *from = src.pixels.data();
    uint8_t *q = out.pixels.data();
    for (uint32_t y = 0; y < height; y++) {
        int64_t i = walk.origin + int64_t(y) * walk.down;
        for (uint32_t x = 0; x < width; x++, i += walk.across, q += 4) {
            std::memcpy(q, from + i * 4, 4);
        }
    }
    return out;
}

}  // namespace

int exif_orientation(const uint8_t *tiff, size_t size)
{
    if (tiff == nullptr || size < 8) return 1;
    TiffReader r{tiff, size, tiff[0] == 'I'};
    if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')) || r.u16(2) != 42) {
        return 1;
    }
    const uint32_t directory = r.u32(4);
    if (!r.has(directory, 2)) return 1;
    const uint16_t entries = r.u16(directory);
    for (uint32_t i = 0; i < entries; i++) {
        const size_t entry = size_t(directory) + 2 + size_t(i) * 12;
        if (!r.has(entry, 12)) return 1;
        if (r.u16(entry) == kOrientationTag && r.u16(entry + 2) == kShortType) {
            const int value = r.u16(entry + 8);  // a SHORT sits at the start of the value field
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

epd_image::Rgba oriented(epd_image::Rgba picture, int orientation)
{
    const int64_t w = picture.width, h = picture.height;
    const int64_t last_row = (h - 1) * w;
    const uint32_t sw = picture.width, sh = picture.height;
    switch (orientation) {
    case 2: return walked(picture, sw, sh, {w - 1, -1, w});              // mirrored
    case 3: return walked(picture, sw, sh, {last_row + w - 1, -1, -w});  // half a turn
    case 4:
        return walked(picture, sw, sh, {last_row, 1, -w});  // upside down
    // 5-8 swap the axes: the stored rows become the shown columns.
    case 5: return walked(picture, sh, sw, {0, w, 1});
    case 6: return walked(picture, sh, sw, {last_row, -w, 1});  // a quarter clockwise
    case 7: return walked(picture, sh, sw, {last_row + w - 1, -w, -1});
    case 8: return walked(picture, sh, sw, {w - 1, w, -1});  // a quarter back
    default: return picture;
    }
}

epd_image::Rgba rotated(epd_image::Rgba picture, int degrees)
{
    // Clockwise turns are EXIF orientations 6 (90), 3 (180) and 8 (270).
    switch (degrees) {
    case 90: return oriented(std::move(picture), 6);
    case 180: return oriented(std::move(picture), 3);
    case 270: return oriented(std::move(picture), 8);
    default: return picture;
    }
}

}  // namespace epd_convert
