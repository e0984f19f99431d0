/* The core's painters: shapes on two planes in 32-bit canvas coordinates, each landing
 * exactly on the coordinates given and cut at every edge of the canvas. Not part of the
 * installed interface. */
#ifndef EPD_PAINT_TARGET_H
#define EPD_PAINT_TARGET_H

#include <stdint.h>

#include <type_traits>

namespace epd_paint {

/* What a pixel is painted: black clears its bit of the black/white plane, red its bit of
 * the red plane, white sets both. */
enum class Ink : uint8_t {
    Black,
    White,
    Red
};

/* Two planes of rows of `pitch` bytes, most significant bit leftmost, and where a canvas
 * pixel (x, y), 0 <= x < width and 0 <= y < height, lands on them:
 *   plane column = column + column_x * x + column_y * y
 *   plane row    = row + row_x * x + row_y * y
 * each step -1, 0 or 1, each canvas axis moving one plane axis (a turn and a mirror). */
struct Target {
    uint8_t *bw;
    uint8_t *red;
    uint32_t bytes; /* of each plane */
    uint32_t pitch;
    int32_t width;
    int32_t height;
    int32_t column, column_x, column_y;
    int32_t row, row_x, row_y;
};

/* The bits of `mask` in byte `index` of the planes, in an ink. */
inline void paint_byte(const Target &t, uint32_t index, uint8_t mask, Ink ink)
{
    switch (ink) {
    case Ink::Black: t.bw[index] = (uint8_t)(t.bw[index] & ~mask); break;
    case Ink::Red: t.red[index] = (uint8_t)(t.red[index] & ~mask); break;
    case Ink::White:
        t.bw[index] = (uint8_t)(t.bw[index] | mask);
        t.red[index] = (uint8_t)(t.red[index] | mask);
        break;
    }
}

/* f(ink) with the ink as a constant, settled once for a whole walk rather than at every
 * pixel. */
template <typename F>
inline void with_ink(Ink ink, F f)
{
    switch (ink) {
    case Ink::Black: f(std::integral_constant<Ink, Ink::Black>{}); break;
    case Ink::Red: f(std::integral_constant<Ink, Ink::Red>{}); break;
    case Ink::White: f(std::integral_constant<Ink, Ink::White>{}); break;
    }
}

/* The pixel (x, y), when it lies on the canvas. */
inline void plot(const Target &t, int64_t x, int64_t y, Ink ink)
{
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) {
        return;
    }
    const uint32_t column = (uint32_t)(t.column + t.column_x * x + t.column_y * y);
    const uint32_t row = (uint32_t)(t.row + t.row_x * x + t.row_y * y);
    paint_byte(t, row * t.pitch + column / 8, (uint8_t)(0x80 >> (column % 8)), ink);
}

/* Every pixel of the box x0..x1, y0..y1 (inclusive, in either order) on the canvas. */
void fill_box(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Ink ink);

/* A 1-bit bitmap: `height` rows of `pitch` bytes, most significant bit leftmost (rows null:
 * every bit clear). Where the same bits are at hand turned, column c at
 * columns + c * column_pitch with its top row at the most significant bit (and in
 * columns_up its bottom row there), a canvas whose x runs along plane rows reads them
 * rather than gathering each column bit by bit. */
struct Bitmap {
    const uint8_t *rows;
    uint32_t pitch;
    uint32_t width;
    uint32_t height;
    const uint8_t *columns = nullptr;
    const uint8_t *columns_up = nullptr;
    uint32_t column_pitch = 0;
};

/* What a bitmap's bits paint: the set ones in `ink`; the clear ones in `background` when
 * `opaque`, else they leave what is there. */
struct BitInks {
    Ink ink;
    bool opaque;
    Ink background;
};

/* A bitmap with its top-left at (x, y), cut at every edge of the canvas. */
void bits(const Target &t, int64_t x, int64_t y, const Bitmap &bitmap, BitInks inks);

/* The set bits of a bitmap (height rows of `pitch` bytes), the clear ones left as they are. */
inline void bits(const Target &t, int64_t x, int64_t y, const uint8_t *rows, uint32_t pitch,
                 uint32_t width, uint32_t height, Ink ink)
{
    if (rows != nullptr) {
        bits(t, x, y, Bitmap{rows, pitch, width, height}, BitInks{ink, false, ink});
    }
}

/* The shapes. A thickness t draws each point of a shape as the square of side 2t - 1
 * around it (0: nothing); a dotted line draws every third point, from the third. */
void line(const Target &t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Ink ink,
          uint32_t thickness, bool dotted);
/* Corners (x0, y0) and (x1, y1), both in the rectangle; a filled one has no thickness. */
void rectangle(const Target &t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Ink ink,
               bool filled, uint32_t thickness);
/* The midpoint circle of radius r around (xc, yc): eight points a step, or the runs
 * between them when filled. */
void circle(const Target &t, int32_t xc, int32_t yc, uint32_t r, Ink ink, bool filled,
            uint32_t thickness);

}  // namespace epd_paint

#endif
