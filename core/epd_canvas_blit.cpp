// One canvas drawn onto another. The part of the source that lands on the target is walked
// row by row of the target's planes: when a target plane row runs along a source plane row
// (the two share a turn and a mirror), it is that row shifted into place 64 pixels at a
// time; otherwise each target byte gathers its eight pixels from wherever the turn puts them.
#include <stdint.h>
#include <string.h>

#include "epd_canvas_codes.h"
#include "epd_canvas_internal.h"
#include "plane_words.h"

namespace {

using namespace epd_codes;
using epd_paint::load_word;
using epd_paint::store_word;

// A plane as the walk reads or writes it.
struct Plane {
    uint8_t *bytes;
    int64_t size;
};

// The 64 bits of a plane from bit `bit` on (bits before its start or past its end read 0).
uint64_t bits_at(const uint8_t *plane, int64_t size, int64_t bit)
{
    const int64_t byte = bit >= 0 ? bit / 8 : (bit - 7) / 8;
    const unsigned shift = (unsigned)(bit - byte * 8);
    if (byte >= 0 && byte + 9 <= size) {
        const uint64_t head = load_word(plane + byte);
        return shift == 0 ? head : head << shift | (uint64_t)(plane[byte + 8] >> (8 - shift));
    }
    uint64_t head = 0;
    for (int64_t k = byte; k < byte + 8; k++) {
        head = head << 8 | (k >= 0 && k < size ? plane[k] : 0u);
    }
    const uint8_t next = byte + 8 >= 0 && byte + 8 < size ? plane[byte + 8] : 0;
    return shift == 0 ? head : head << shift | (uint64_t)(next >> (8 - shift));
}

// The bits of `mask` in the plane word from byte `index` on, taken from `bits`.
void put_bits(Plane plane, int64_t index, uint64_t bits, uint64_t mask)
{
    if (index + 8 <= plane.size) {
        const uint64_t was = load_word(plane.bytes + index);
        store_word(plane.bytes + index, (was & ~mask) | (bits & mask));
        return;
    }
    for (int64_t k = index; k < plane.size; k++) {  // the planes' last bytes
        const unsigned shift = (unsigned)(56 - 8 * (k - index));
        const uint8_t m = (uint8_t)(mask >> shift), b = (uint8_t)(bits >> shift);
        plane.bytes[k] = (uint8_t)((plane.bytes[k] & ~m) | (b & m));
    }
}

// What one walk copies: from the source's planes into the target's, white kept or not.
struct Copy {
    Plane from_bw, from_red, to_bw, to_red;
    int64_t from_pitch, to_pitch;
    bool opaque;
};

// Target plane row `row`, columns c0..c1, from the source row and column of target column c0,
// the source moving one column right with each target column.
void copy_shifted(const Copy &k, int64_t row, int64_t c0, int64_t c1, int64_t from_row,
                  int64_t from_column)
{
    const int64_t row_bit = row * k.to_pitch * 8;
    const int64_t shift = from_row * k.from_pitch * 8 + from_column - (row_bit + c0);
    for (int64_t byte = c0 / 8; byte <= c1 / 8; byte += 8) {
        const int64_t first = byte * 8 > c0 ? 0 : c0 - byte * 8;
        const int64_t last = byte * 8 + 63 < c1 ? 63 : c1 - byte * 8;
        uint64_t mask = (~0ull >> first) & (~0ull << (63 - last));
        const int64_t at = row_bit + byte * 8 + shift;
        const uint64_t bw = bits_at(k.from_bw.bytes, k.from_bw.size, at);
        const uint64_t red = bits_at(k.from_red.bytes, k.from_red.size, at);
        if (!k.opaque) {
            mask &= ~(bw & red);  // white lets through what is under it
        }
        const int64_t index = row * k.to_pitch + byte;
        put_bits(k.to_bw, index, bw, mask);
        put_bits(k.to_red, index, red, mask);
    }
}

// The same for any turn: each source pixel read where its own steps lead.
void copy_gathered(const Copy &k, int64_t row, int64_t c0, int64_t c1, int64_t from_row,
                   int64_t from_column, int32_t column_step, int32_t row_step)
{
    for (int64_t byte = c0 / 8; byte <= c1 / 8; byte++) {
        uint8_t mask = 0, bw = 0, red = 0;
        const int64_t end = byte * 8 + 7 < c1 ? byte * 8 + 7 : c1;
        for (int64_t c = byte * 8 > c0 ? byte * 8 : c0; c <= end; c++) {
            const uint8_t bit = (uint8_t)(0x80 >> (c % 8));
            const int64_t index = from_row * k.from_pitch + from_column / 8;
            const uint8_t from_bit = (uint8_t)(0x80 >> (from_column % 8));
            bw = (uint8_t)(bw | ((k.from_bw.bytes[index] & from_bit) ? bit : 0));
            red = (uint8_t)(red | ((k.from_red.bytes[index] & from_bit) ? bit : 0));
            mask = (uint8_t)(mask | bit);
            from_column += column_step;
            from_row += row_step;
        }
        if (!k.opaque) {
            mask = (uint8_t)(mask & ~(bw & red));
        }
        uint8_t *to_bw = k.to_bw.bytes + row * k.to_pitch + byte;
        uint8_t *to_red = k.to_red.bytes + row * k.to_pitch + byte;
        *to_bw = (uint8_t)((*to_bw & ~mask) | (bw & mask));
        *to_red = (uint8_t)((*to_red & ~mask) | (red & mask));
    }
}

bool overlap(const uint8_t *a, const uint8_t *b, int64_t a_size, int64_t b_size)
{
    return a < b + b_size && b < a + a_size;
}

bool shares_planes(const EpdCanvasLayout &a, const EpdCanvasLayout &b)
{
    const int64_t as = (int64_t)a.pitch * a.rows, bs = (int64_t)b.pitch * b.rows;
    return overlap(a.bw, b.bw, as, bs) || overlap(a.bw, b.red, as, bs) ||
           overlap(a.red, b.bw, as, bs) || overlap(a.red, b.red, as, bs);
}

}  // namespace

int epd_canvas_draw(EpdCanvas *c, int32_t x, int32_t y, const EpdCanvas *source, int opaque)
{
    if (c == nullptr || source == nullptr || c == source) {
        return EPD_E_ARGUMENT;
    }
    if (!coordinate(x) || !coordinate(y)) {
        return EPD_E_RANGE;
    }
    EpdCanvasLayout from, to;
    epd_canvas_layout(source, &from);
    epd_canvas_layout(c, &to);
    if (shares_planes(from, to)) {
        return EPD_E_ARGUMENT;  // it would read pixels it has already written
    }
    // The target's pixels the source covers.
    const int32_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    const int32_t x1 = x + from.width < to.width ? x + from.width - 1 : to.width - 1;
    const int32_t y1 = y + from.height < to.height ? y + from.height - 1 : to.height - 1;
    if (x0 > x1 || y0 > y1) {
        return EPD_OK;
    }
    uint32_t c0, c1, r0, r1;
    epd_canvas_plane_box(&to, x0, y0, x1, y1, &c0, &c1, &r0, &r1);
    EpdPlaneMap s, t;
    epd_canvas_plane_map(&from, &s);
    epd_canvas_plane_map(&to, &t);
    const int64_t from_size = (int64_t)from.pitch * from.rows;
    const int64_t to_size = (int64_t)to.pitch * to.rows;
    const Copy k{{const_cast<uint8_t *>(from.bw), from_size},
                 {const_cast<uint8_t *>(from.red), from_size},
                 {c->bw, to_size},
                 {c->red, to_size},
                 from.pitch,
                 to.pitch,
                 opaque != 0};
    // One target column to the right is one step of the target's canvas (the map's inverse,
    // its transpose, as each step moves one axis), and so one step of the source's.
    const int32_t column_step = s.column_x * t.column_x + s.column_y * t.column_y;
    const int32_t row_step = s.row_x * t.column_x + s.row_y * t.column_y;
    for (int64_t row = r0; row <= r1; row++) {
        const int64_t cx = (int64_t)c0 - t.column, ry = row - t.row;
        const int64_t sx = t.column_x * cx + t.row_x * ry - x;
        const int64_t sy = t.column_y * cx + t.row_y * ry - y;
        const int64_t from_column = s.column + s.column_x * sx + s.column_y * sy;
        const int64_t from_row = s.row + s.row_x * sx + s.row_y * sy;
        if (column_step == 1 && row_step == 0) {
            copy_shifted(k, row, c0, c1, from_row, from_column);
        } else {
            copy_gathered(k, row, c0, c1, from_row, from_column, column_step, row_step);
        }
    }
    return EPD_OK;
}
