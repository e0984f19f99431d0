// 1-bit bitmaps (the glyphs of loaded fonts) painted where they lie: only set bits paint,
// and what lies off the canvas is dropped.
#include <stddef.h>

#include "paint_target.h"

namespace epd_paint {

namespace {

// Bitmap rows r0..r1 and columns c0..c1 (exclusive ends), which lie on the canvas with the
// bitmap's top-left at (x, y).
template <Ink ink>
void paint_bits(const Target &t, int64_t x, int64_t y, const uint8_t *bits, uint32_t pitch,
                int64_t c0, int64_t c1, int64_t r0, int64_t r1)
{
    for (int64_t r = r0; r < r1; r++) {
        const uint8_t *row = bits + (size_t)r * pitch;
        const int64_t column = t.column + t.column_x * x + t.column_y * (y + r);
        const int64_t plane_row = t.row + t.row_x * x + t.row_y * (y + r);
        for (int64_t byte = c0 / 8; byte * 8 < c1; byte++) {
            const uint8_t v = row[byte];
            if (v == 0) {
                continue;
            }
            for (int64_t c = byte * 8; c < byte * 8 + 8; c++) {
                if ((v & (0x80u >> (c - byte * 8))) && c >= c0 && c < c1) {
                    const uint32_t at = (uint32_t)(column + t.column_x * c);
                    const uint32_t on = (uint32_t)(plane_row + t.row_x * c);
                    paint_byte(t, on * t.pitch + at / 8, (uint8_t)(0x80 >> (at % 8)), ink);
                }
            }
        }
    }
}

}  // namespace

void bits(const Target &t, int64_t x, int64_t y, const uint8_t *bits, uint32_t pitch,
          uint32_t width, uint32_t height, Ink ink)
{
    if (bits == nullptr) {
        return;
    }
    const int64_t c0 = x < 0 ? -x : 0, r0 = y < 0 ? -y : 0;
    const int64_t c1 = x + width > t.width ? t.width - x : (int64_t)width;
    const int64_t r1 = y + height > t.height ? t.height - y : (int64_t)height;
    if (c0 >= c1 || r0 >= r1) {
        return;
    }
    switch (ink) {
    case Ink::Black: paint_bits<Ink::Black>(t, x, y, bits, pitch, c0, c1, r0, r1); break;
    case Ink::White: paint_bits<Ink::White>(t, x, y, bits, pitch, c0, c1, r0, r1); break;
    case Ink::Red: paint_bits<Ink::Red>(t, x, y, bits, pitch, c0, c1, r0, r1); break;
    }
}

}  // namespace epd_paint
