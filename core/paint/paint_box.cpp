// Boxes: the canvas's rectangles cut to it, then painted a plane row at a time, whole
// bytes between the partial ones at either end.
#include "paint_target.h"
#include "plane_words.h"

namespace epd_paint {

namespace {

// The bits of `mask` in the plane word from byte `index` on, in an ink.
template <Ink ink>
void paint_word(const Target &t, uint32_t index, uint64_t mask)
{
    if (ink != Ink::Red) {
        const uint64_t was = load_word(t.bw + index);
        store_word(t.bw + index, ink == Ink::White ? was | mask : was & ~mask);
    }
    if (ink != Ink::Black) {
        const uint64_t was = load_word(t.red + index);
        store_word(t.red + index, ink == Ink::White ? was | mask : was & ~mask);
    }
}

// Plane columns c0..c1 of plane rows r0..r1, the ink chosen once for the whole box: as one
// masked word a row where they fit one inside the planes.
template <Ink ink>
void paint_rows(const Target &t, uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1)
{
    const uint8_t head = (uint8_t)(0xFF >> (c0 % 8)), tail = (uint8_t)(0xFF << (7 - c1 % 8));
    const uint32_t first = c0 / 8, last = c1 / 8;
    if (c1 - c0 < 57 && r1 * t.pitch + first + 8 <= t.bytes) {
        const uint64_t mask = (~0ull >> (c0 % 8)) & (~0ull << (63 - (c0 % 8 + (c1 - c0))));
        for (uint32_t row = r0; row <= r1; row++) {
            paint_word<ink>(t, row * t.pitch + first, mask);
        }
        return;
    }
    for (uint32_t row = r0; row <= r1; row++) {
        const uint32_t at = row * t.pitch;
        if (first == last) {
            paint_byte(t, at + first, (uint8_t)(head & tail), ink);
            continue;
        }
        paint_byte(t, at + first, head, ink);
        for (uint32_t k = first + 1; k < last; k++) {
            paint_byte(t, at + k, 0xFF, ink);
        }
        paint_byte(t, at + last, tail, ink);
    }
}

int64_t clamp(int64_t v, int64_t least, int64_t most)
{
    return v < least ? least : v > most ? most
                                        : v;
}

}  // namespace

void fill_box(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Ink ink)
{
    if (x0 > x1) {
        const int64_t s = x0;
        x0 = x1, x1 = s;
    }
    if (y0 > y1) {
        const int64_t s = y0;
        y0 = y1, y1 = s;
    }
    // An empty canvas holds no box: clamping to it would make one.
    if (t.width <= 0 || t.height <= 0 || x1 < 0 || y1 < 0 || x0 >= t.width || y0 >= t.height) {
        return;
    }
    x0 = clamp(x0, 0, t.width - 1), x1 = clamp(x1, 0, t.width - 1);
    y0 = clamp(y0, 0, t.height - 1), y1 = clamp(y1, 0, t.height - 1);
    // The corners on the planes; the box between them is the canvas box there.
    const int64_t ca = t.column + t.column_x * x0 + t.column_y * y0;
    const int64_t cb = t.column + t.column_x * x1 + t.column_y * y1;
    const int64_t ra = t.row + t.row_x * x0 + t.row_y * y0;
    const int64_t rb = t.row + t.row_x * x1 + t.row_y * y1;
    const uint32_t c0 = (uint32_t)(ca < cb ? ca : cb), c1 = (uint32_t)(ca < cb ? cb : ca);
    const uint32_t r0 = (uint32_t)(ra < rb ? ra : rb), r1 = (uint32_t)(ra < rb ? rb : ra);
    switch (ink) {
    case Ink::Black: paint_rows<Ink::Black>(t, r0, r1, c0, c1); break;
    case Ink::White: paint_rows<Ink::White>(t, r0, r1, c0, c1); break;
    case Ink::Red: paint_rows<Ink::Red>(t, r0, r1, c0, c1); break;
    }
}

}  // namespace epd_paint
