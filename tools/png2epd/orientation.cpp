/*
 * Finds the orientation value in a block of TIFF data and turns RGBA pictures to match.
 * exif_orientation walks the first directory and falls back to 1 whenever it cannot find a usable
 * value; oriented passes a picture with value 1 through unchanged. For 2 to 8, oriented picks a
 * coordinate map and remapped copies the pixels through it into a new picture. rotated reuses
 * three of those maps for quarter turns.
 */
#include "orientation.h"

#include <utility>

namespace png2epd {
namespace {

struct TiffReader {
    const uint8_t *data;
    size_t size;
    bool little_endian;

    // Testing offset first keeps size - offset from wrapping. u16 and u32 do no checking
    // themselves, so callers must establish the range beforehand.
    bool has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    uint16_t u16(size_t at) const
    {
        return little_endian ? uint16_t(data[at] | data[at + 1] << 8)
                             : uint16_t(data[at] << 8 | data[at + 1]);
    }
    // Built from two u16 halves, each already in the right byte order, so only the order of the
    // halves depends on little_endian.
    uint32_t u32(size_t at) const
    {
        return little_endian ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16
                             : uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2));
    }
};

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Maps a destination pixel to its source pixel for one of the eight orientations.
template <typename Map>
epdimage::Rgba remapped(const epdimage::Rgba &src, uint32_t width, uint32_t height, Map map)
{
    epdimage::Rgba out(width, height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const std::pair<uint32_t, uint32_t> s = map(x, y);
            const uint8_t *p = src.at(s.first, s.second);
            uint8_t *q = out.at(x, y);
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = p[3];
        }
    }
    return out;
}

}  // namespace

int exif_orientation(const uint8_t *tiff, size_t size)
{
    // The eight header bytes cover the byte-order mark, the number 42 and the directory offset, so
    // those reads need no has() call.
    if (tiff == nullptr || size < 8) return 1;
    TiffReader r{tiff, size, tiff[0] == 'I'};
    if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')) || r.u16(2) != 42) {
        return 1;
    }
    const uint32_t directory = r.u32(4);
    if (!r.has(directory, 2)) return 1;
    const uint16_t entries = r.u16(directory);
    for (uint32_t i = 0; i < entries; i++) {
        // Entries are 12 bytes each after a 2-byte count: with the directory at 8, entry 3 starts
        // at 8 + 2 + 36 = 46.
        const size_t entry = size_t(directory) + 2 + size_t(i) * 12;
        if (!r.has(entry, 12)) return 1;
        // An entry with the right tag but another type is passed over and the search goes on.
        if (r.u16(entry) == kOrientationTag && r.u16(entry + 2) == kShortType) {
            const int value = r.u16(entry + 8);  // a SHORT sits at the start of the value field
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

epdimage::Rgba oriented(epdimage::Rgba picture, int orientation)
{
    const uint32_t w = picture.width, h = picture.height;
    switch (orientation) {
    case 2: return remapped(picture, w, h, [&](uint32_t x, uint32_t y) { return std::make_pair(w - 1 - x, y); });
    case 3: return remapped(picture, w, h, [&](uint32_t x, uint32_t y) { return std::make_pair(w - 1 - x, h - 1 - y); });
    case 4: return remapped(picture, w, h, [&](uint32_t x, uint32_t y) { return std::make_pair(x, h - 1 - y); });
    // 5-8 swap the axes: the stored rows become the shown columns.
    case 5: return remapped(picture, h, w, [&](uint32_t x, uint32_t y) { return std::make_pair(y, x); });
    // A 3 x 2 picture becomes 2 x 3: shown pixel (1, 0) comes from stored (0, 0), so the top left
    // corner moves to the top right.
    case 6: return remapped(picture, h, w, [&](uint32_t x, uint32_t y) { return std::make_pair(y, h - 1 - x); });
    case 7: return remapped(picture, h, w, [&](uint32_t x, uint32_t y) { return std::make_pair(w - 1 - y, h - 1 - x); });
    case 8: return remapped(picture, h, w, [&](uint32_t x, uint32_t y) { return std::make_pair(w - 1 - y, x); });
    default: return picture;
    }
}

epdimage::Rgba rotated(epdimage::Rgba picture, int degrees)
{
    // Clockwise turns are EXIF orientations 6 (90), 3 (180) and 8 (270).
    switch (degrees) {
    case 90: return oriented(std::move(picture), 6);
    case 180: return oriented(std::move(picture), 3);
    case 270: return oriented(std::move(picture), 8);
    default: return picture;
    }
}

}  // namespace png2epd
