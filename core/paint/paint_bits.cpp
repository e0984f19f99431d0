// 1-bit bitmaps (glyphs) painted where they lie, cut at every edge: a line of the bitmap that
// runs along a plane row (a row, or on a turned canvas a column) is one masked plane word.
#include <stddef.h>

#include "paint_target.h"
#include "plane_words.h"

namespace epd_paint {

namespace {

// Bits a line is painted in at once: with up to 7 before them they fill one plane word.
constexpr uint32_t kLineBits = 56;

uint64_t reverse_bits(uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(v);
}

// n (1..kLineBits) bits of a line of bytes from bit `from` on, the first at bit 63.
uint64_t line_bits(const uint8_t *line, uint32_t from, uint32_t n)
{
    const uint8_t *p = line + from / 8;
    const uint32_t bytes = (from % 8 + n + 7) / 8;
    uint64_t v = 0;
    for (uint32_t k = 0; k < bytes; k++) {
        v |= (uint64_t)p[k] << (56 - 8 * k);
    }
    return (v << (from % 8)) & (~0ull << (64 - n));
}

// The bits of `set` in `ink` and of `clear` in `background`, in a word of each plane.
void paint_masks(uint64_t &bw, uint64_t &red, uint64_t mask, Ink ink)
{
    switch (ink) {
    case Ink::Black: bw &= ~mask; break;
    case Ink::Red: red &= ~mask; break;
    case Ink::White:
        bw |= mask;
        red |= mask;
        break;
    }
}

// n bits (first at bit 63) on the plane row from byte row_byte, plane columns left on:
// set bits in the ink, clear ones in the background when opaque.
void paint_run(const Target &t, uint32_t row_byte, uint32_t left, uint64_t line, uint32_t n,
               const BitInks &inks)
{
    const uint32_t index = row_byte + left / 8;
    const uint32_t shift = left % 8;
    const uint64_t set = line >> shift;
    const uint64_t clear = inks.opaque ? ((~0ull << (64 - n)) >> shift) & ~set : 0;
    if (set == 0 && clear == 0) {
        return;
    }
    if (index + 8 <= t.bytes) {
        uint64_t bw = load_word(t.bw + index), red = load_word(t.red + index);
        paint_masks(bw, red, set, inks.ink);
        paint_masks(bw, red, clear, inks.background);
        store_word(t.bw + index, bw);
        store_word(t.red + index, red);
        return;
    }
    // The planes' last bytes: only those the run touches, all on the canvas.
    for (uint32_t k = 0; k < (shift + n + 7) / 8; k++) {
        paint_byte(t, index + k, (uint8_t)(set >> (56 - 8 * k)), inks.ink);
        paint_byte(t, index + k, (uint8_t)(clear >> (56 - 8 * k)), inks.background);
    }
}

// The bits of column c, rows r..r + n - 1, the top one first.
uint64_t column_bits(const Bitmap &b, uint32_t c, uint32_t r, uint32_t n)
{
    if (b.columns != nullptr) {
        return line_bits(b.columns + (size_t)c * b.column_pitch, r, n);
    }
    if (b.rows == nullptr) {
        return 0;
    }
    const uint8_t *at = b.rows + (size_t)r * b.pitch + c / 8;
    const uint32_t down = 7 - c % 8;
    uint64_t v = 0;
    for (uint32_t k = 0; k < n; k++, at += b.pitch) {
        v |= (uint64_t)((*at >> down) & 1u) << (63 - k);
    }
    return v;
}

// The same bits, the bottom one first.
uint64_t column_bits_up(const Bitmap &b, uint32_t c, uint32_t r, uint32_t n)
{
    if (b.columns_up != nullptr) {
        return line_bits(b.columns_up + (size_t)c * b.column_pitch, b.height - (r + n), n);
    }
    return reverse_bits(column_bits(b, c, r, n)) << (64 - n);
}

// Canvas x along plane columns: each bitmap row runs along a plane row.
void paint_by_rows(const Target &t, int64_t x, int64_t y, const Bitmap &b, const BitInks &inks,
                   uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1)
{
    for (uint32_t r = r0; r < r1; r++) {
        const int64_t cy = y + r;
        const uint32_t row_byte = (uint32_t)(t.row + t.row_x * (x + c0) + t.row_y * cy) * t.pitch;
        for (uint32_t c = c0; c < c1;) {
            const uint32_t n = c1 - c < kLineBits ? c1 - c : kLineBits;
            const uint64_t v = b.rows != nullptr ? line_bits(b.rows + (size_t)r * b.pitch, c, n) : 0;
            const int64_t first = t.column + t.column_x * (x + c) + t.column_y * cy;
            if (t.column_x > 0) {
                paint_run(t, row_byte, (uint32_t)first, v, n, inks);
            } else {
                paint_run(t, row_byte, (uint32_t)(first - (n - 1)), reverse_bits(v) << (64 - n), n,
                          inks);
            }
            c += n;
        }
    }
}

// Canvas x along plane rows: each bitmap column runs along a plane row.
void paint_by_columns(const Target &t, int64_t x, int64_t y, const Bitmap &b,
                      const BitInks &inks, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1)
{
    for (uint32_t c = c0; c < c1; c++) {
        const int64_t cx = x + c;
        const uint32_t row_byte = (uint32_t)(t.row + t.row_x * cx + t.row_y * (y + r0)) * t.pitch;
        for (uint32_t r = r0; r < r1;) {
            const uint32_t n = r1 - r < kLineBits ? r1 - r : kLineBits;
            if (t.column_y > 0) {
                const int64_t first = t.column + t.column_x * cx + t.column_y * (y + r);
                paint_run(t, row_byte, (uint32_t)first, column_bits(b, c, r, n), n, inks);
            } else {
                const int64_t left = t.column + t.column_x * cx + t.column_y * (y + r + n - 1);
                paint_run(t, row_byte, (uint32_t)left, column_bits_up(b, c, r, n), n, inks);
            }
            r += n;
        }
    }
}

}  // namespace

void bits(const Target &t, int64_t x, int64_t y, const Bitmap &b, BitInks inks)
{
    const int64_t c0 = x < 0 ? -x : 0, r0 = y < 0 ? -y : 0;
    const int64_t c1 = x + b.width > t.width ? t.width - x : (int64_t)b.width;
    const int64_t r1 = y + b.height > t.height ? t.height - y : (int64_t)b.height;
    if (c0 >= c1 || r0 >= r1) {
        return;
    }
    if (t.column_x != 0) {
        paint_by_rows(t, x, y, b, inks, (uint32_t)c0, (uint32_t)c1, (uint32_t)r0, (uint32_t)r1);
    } else {
        paint_by_columns(t, x, y, b, inks, (uint32_t)c0, (uint32_t)c1, (uint32_t)r0, (uint32_t)r1);
    }
}

}  // namespace epd_paint
