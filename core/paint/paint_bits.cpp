// 1-bit bitmaps (glyphs) painted where they lie, cut at every edge: a line of the bitmap that
// runs along a plane row (a row, or on a turned canvas a column) is one masked plane word.
#include <stddef.h>

#include <type_traits>

#include "paint_lines.h"
#include "paint_target.h"
#include "plane_words.h"

namespace epd_paint {

namespace {

uint64_t reverse_bits(uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(v);
}

// A plane word's bits of `mask` in an ink.
template <Ink ink>
inline void ink_word(uint64_t &bw, uint64_t &red, uint64_t mask)
{
    if (ink == Ink::Black) {
        bw &= ~mask;
    } else if (ink == Ink::Red) {
        red &= ~mask;
    } else {
        bw |= mask;
        red |= mask;
    }
}

inline void ink_word(uint64_t &bw, uint64_t &red, uint64_t mask, Ink ink)
{
    with_ink(ink, [&](auto i) { ink_word<decltype(i)::value>(bw, red, mask); });
}

template <uint32_t Bytes>
inline uint64_t read_line(const uint8_t *p, uint32_t from, uint32_t n)
{
    const uint32_t bytes = Bytes != 0 ? Bytes : (from % 8 + n + 7) / 8;
    uint64_t v = 0;
    for (uint32_t k = 0; k < bytes; k++) {
        v |= (uint64_t)p[k] << (56 - 8 * k);
    }
    return (v << (from % 8)) & (~0ull << (64 - n));
}

// No bits at all: the lines of a blank cell.
const uint8_t kBlank[8] = {};

// A line's bits in the plane word from byte `index` on, when the word lies in the planes.
template <Ink ink, bool opaque>
inline void paint_line_word(uint8_t *bw_plane, uint8_t *red_plane, uint32_t index, uint64_t set,
                            uint64_t clear, Ink background)
{
    uint64_t bw = ink != Ink::Red || opaque ? load_word(bw_plane + index) : 0;
    uint64_t red = ink != Ink::Black || opaque ? load_word(red_plane + index) : 0;
    ink_word<ink>(bw, red, set);
    if (opaque) {
        ink_word(bw, red, clear, background);
    }
    if (ink != Ink::Red || opaque) {
        store_word(bw_plane + index, bw);
    }
    if (ink != Ink::Black || opaque) {
        store_word(red_plane + index, red);
    }
}

template <Ink ink, bool opaque, uint32_t Bytes, bool reversed, bool aligned = false>
void paint_lines(const Target &t, const Lines &l, Ink background)
{
    // Copies the compiler can keep in registers: every plane byte written could alias them.
    uint8_t *const bw_plane = t.bw;
    uint8_t *const red_plane = t.red;
    // Aligned, the lines start on a byte of their source.
    const uint32_t shift = l.left % 8, n = l.n, skip = aligned ? 0 : l.from % 8, count = l.count;
    const int64_t source_step = l.source_step;
    const uint32_t row_step = (uint32_t)l.row_step;
    const uint64_t window = (~0ull << (64 - n)) >> shift;
    const uint8_t *source = l.source + l.from / 8;
    uint32_t index = l.row_byte + l.left / 8;
    // Whether every line's word lies in the planes: the first and the last bound the rest.
    const uint32_t last = index + (count - 1) * row_step;
    const bool words = index + 8 <= t.bytes && last + 8 <= t.bytes;
    const auto each_line = [&](auto checked) {
        for (uint32_t k = 0; k < count; k++, source += source_step, index += row_step) {
            uint64_t line = read_line<Bytes>(source, skip, n);
            if (reversed) {
                line = reverse_bits(line) << (64 - n);
            }
            const uint64_t set = line >> shift;
            const uint64_t clear = opaque ? window & ~set : 0;
            if (!opaque && set == 0) {
                continue;
            }
            if (!decltype(checked)::value || index + 8 <= t.bytes) {
                paint_line_word<ink, opaque>(bw_plane, red_plane, index, set, clear, background);
                continue;
            }
            // The planes' last bytes: only those the line touches, all on the canvas.
            for (uint32_t b = 0; b < (shift + n + 7) / 8; b++) {
                paint_byte(t, index + b, (uint8_t)(set >> (56 - 8 * b)), ink);
                paint_byte(t, index + b, (uint8_t)(clear >> (56 - 8 * b)), background);
            }
        }
    };
    if (words) {
        each_line(std::false_type{});
    } else {
        each_line(std::true_type{});
    }
}

template <Ink ink, bool opaque, uint32_t Bytes, bool reversed>
void paint_run(const Target &t, const CellRun &run, const char *s, uint32_t count,
               Ink background)
{
    Lines l = run.first;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t c = (uint8_t)s[i];
        const bool glyph = c >= 0x20 && c <= 0x7E;
        l.source = glyph ? run.glyphs + (size_t)(c - 0x20) * run.glyph_bytes : kBlank;
        l.source_step = glyph ? run.line_step : 0;
        paint_lines<ink, opaque, Bytes, reversed, true>(t, l, background);
        l.row_byte += (uint32_t)run.cell_row_step;
        l.left += (uint32_t)run.cell_left_step;
    }
}

template <Ink ink, bool opaque, bool reversed>
RunPainter run_painter_of(uint32_t bytes)
{
    switch (bytes) {
    case 1: return paint_run<ink, opaque, 1, reversed>;
    case 2: return paint_run<ink, opaque, 2, reversed>;
    case 3: return paint_run<ink, opaque, 3, reversed>;
    case 4: return paint_run<ink, opaque, 4, reversed>;
    default: return paint_run<ink, opaque, 0, reversed>;
    }
}

template <Ink ink, bool opaque, bool reversed>
LinePainter painter_of(uint32_t bytes)
{
    switch (bytes) {
    case 1: return paint_lines<ink, opaque, 1, reversed>;
    case 2: return paint_lines<ink, opaque, 2, reversed>;
    case 3: return paint_lines<ink, opaque, 3, reversed>;
    case 4: return paint_lines<ink, opaque, 4, reversed>;
    default: return paint_lines<ink, opaque, 0, reversed>;
    }
}

template <Ink ink, bool opaque>
LinePainter painter_of(uint32_t bytes, bool reversed)
{
    return reversed ? painter_of<ink, opaque, true>(bytes) : painter_of<ink, opaque, false>(bytes);
}

void paint_lines(const Target &t, const Lines &l, const BitInks &inks)
{
    line_painter(inks, (l.from % 8 + l.n + 7) / 8, l.reversed)(t, l, inks.background);
}

// Canvas x along plane columns: each bitmap row runs along a plane row, in pieces of up to
// kLineBits columns.
void paint_by_rows(const Target &t, int64_t x, int64_t y, const Bitmap &b, const BitInks &inks,
                   uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1)
{
    for (uint32_t c = c0; c < c1;) {
        const uint32_t n = c1 - c < kLineBits ? c1 - c : kLineBits;
        const int64_t first = t.column + t.column_x * (x + c) + t.column_y * (y + r0);
        Lines l;
        l.source = b.rows != nullptr ? b.rows + (size_t)r0 * b.pitch : kBlank;
        l.source_step = b.rows != nullptr ? b.pitch : 0;
        l.from = b.rows != nullptr ? c : 0;
        l.n = n;
        l.reversed = t.column_x < 0;
        l.count = r1 - r0;
        l.row_byte = (uint32_t)(t.row + t.row_x * (x + c) + t.row_y * (y + r0)) * t.pitch;
        l.row_step = (int64_t)t.row_y * t.pitch;
        l.left = (uint32_t)(t.column_x > 0 ? first : first - (n - 1));
        paint_lines(t, l, inks);
        c += n;
    }
}

// The bits of column c, rows r..r + n - 1, gathered from the rows: the top one first.
uint64_t gathered_column(const Bitmap &b, uint32_t c, uint32_t r, uint32_t n)
{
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

// Canvas x along plane rows: each bitmap column runs along a plane row, in pieces of up to
// kLineBits rows; read from the turned columns when the bitmap has them, else gathered.
void paint_by_columns(const Target &t, int64_t x, int64_t y, const Bitmap &b,
                      const BitInks &inks, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1)
{
    const bool down = t.column_y > 0;
    for (uint32_t r = r0; r < r1;) {
        const uint32_t n = r1 - r < kLineBits ? r1 - r : kLineBits;
        // The plane column the piece starts at, on the left: its top row, or its bottom one.
        const int64_t left = t.column + t.column_x * (x + c0) + t.column_y * (y + (down ? r : r + n - 1));
        const uint32_t row_byte = (uint32_t)(t.row + t.row_x * (x + c0) + t.row_y * (y + r)) * t.pitch;
        const int64_t row_step = (int64_t)t.row_x * t.pitch;
        const uint8_t *turned = down ? b.columns : b.columns_up;
        if (turned != nullptr) {
            Lines l;
            l.source = turned + (size_t)c0 * b.column_pitch;
            l.source_step = b.column_pitch;
            l.from = down ? r : b.height - (r + n);
            l.n = n;
            l.reversed = false;
            l.count = c1 - c0;
            l.row_byte = row_byte;
            l.row_step = row_step;
            l.left = (uint32_t)left;
            paint_lines(t, l, inks);
        } else {
            for (uint32_t c = c0; c < c1; c++) {
                uint8_t line[8];
                store_word(line, gathered_column(b, c, r, n));
                Lines l{line, 0, 0, n, !down, 1, (uint32_t)(row_byte + (int64_t)(c - c0) * row_step),
                        0, (uint32_t)left};
                paint_lines(t, l, inks);
            }
        }
        r += n;
    }
}

}  // namespace

LinePainter line_painter(const BitInks &inks, uint32_t bytes, bool reversed)
{
    LinePainter p = nullptr;
    with_ink(inks.ink, [&](auto ink) {
        p = inks.opaque ? painter_of<decltype(ink)::value, true>(bytes, reversed)
                        : painter_of<decltype(ink)::value, false>(bytes, reversed);
    });
    return p;
}

RunPainter run_painter(const BitInks &inks, uint32_t bytes, bool reversed)
{
    RunPainter p = nullptr;
    with_ink(inks.ink, [&](auto ink) {
        constexpr Ink i = decltype(ink)::value;
        if (inks.opaque) {
            p = reversed ? run_painter_of<i, true, true>(bytes) : run_painter_of<i, true, false>(bytes);
        } else {
            p = reversed ? run_painter_of<i, false, true>(bytes) : run_painter_of<i, false, false>(bytes);
        }
    });
    return p;
}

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
