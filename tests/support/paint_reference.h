// The paint library's drawing as its definition states it, one Gui_SetPixel at a time, on
// planes of its own: the reference the library's byte-run and glyph fast paths are checked
// against. Header-only, so that the unit tests and the paint fuzzer share it.
//
// Every primitive is the definition's loop over its points; a point is its square of
// Gui_SetPixel calls. Only where a loop would visit coordinates that Gui_SetPixel drops at
// once (the square of a huge point) does it visit the canvas coordinates instead and keep
// those the square covers, which paints the same pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "epd_gui.h"
#include "fonts.h"

namespace epd_paint_reference {

// As a background this value means that blank pixels of a cell are left as they are; glyph() tests
// for it before painting them, and inked pixels are painted either way.
constexpr uint16_t kNoBackground = 0xFF;

// A descriptor and two planes that the drawing calls change in place. The descriptor starts
// zeroed, and with a memory size of zero set_pixel() drops every point, so copy_from_library() has
// to come before any drawing.
struct Canvas {
    GuiImage image{};
    uint8_t bw[GUI_PLANE_BYTES] = {};
    uint8_t red[GUI_PLANE_BYTES] = {};

    // Takes the library's descriptor and planes as they are now.
    void copy_from_library()
    {
        // The descriptor and both planes are taken together because the bit index is worked out
        // from the descriptor. The copies have the size of this struct's arrays, so the library's
        // planes must hold at least GUI_PLANE_BYTES each.
        image = Image;
        std::memcpy(bw, BWimage, sizeof bw);
        std::memcpy(red, RWimage, sizeof red);
    }

    // Fills whole bytes, so the bits after the last pixel of a row change too, and neither
    // rotation nor mirroring matters. Both planes get the same low byte of the colour: unlike in
    // set_pixel(), red is no case of its own here.
    void clear(uint16_t color)
    {
        for (uint32_t r = 0; r < image.height_bytes; r++) {
            for (uint32_t k = 0; k < image.width_bytes; k++) {
                bw[k + r * image.width_bytes] = (uint8_t)(color & 0xFF);
                red[k + r * image.width_bytes] = (uint8_t)(color & 0xFF);
            }
        }
    }

    // Another angle leaves the old one in force. Only the mapping in set_pixel() changes: width
    // and height are not swapped, so the canvas bounds stay as they were copied.
    void set_rotate(uint16_t rotate)
    {
        if (rotate == 0 || rotate == 90 || rotate == 180 || rotate == 270) image.rotate = rotate;
    }

    // 0 is no mirroring, 1 flips plane columns, 2 flips plane rows and 3 flips both; larger values
    // are ignored.
    void set_mirror(uint8_t mirror)
    {
        if (mirror <= 3) image.mirror = mirror;
    }

    void set_pixel(uint16_t x, uint16_t y, uint16_t color)
    {
        // A coordinate equal to the width or height passes here and is settled by the memory check
        // below. On a plane 122 wide at rotation 90, y = 122 gives px = -1, which wraps to 65535
        // and is dropped there.
        if (x > image.width || y > image.height) return;
        uint16_t px, py;
        // Turns the canvas point into a plane column and row. At rotation 90 on a plane 122 wide,
        // canvas (0, 0) lands on column 121, row 0, and a growing x moves down the rows.
        switch (image.rotate) {
        case 0:
            px = x;
            py = y;
            break;
        case 90:
            px = (uint16_t)(image.mem_width - y - 1);
            py = x;
            break;
        case 180:
            px = (uint16_t)(image.mem_width - x - 1);
            py = (uint16_t)(image.mem_height - y - 1);
            break;
        case 270:
            px = y;
            py = (uint16_t)(image.mem_height - x - 1);
            break;
        default: return;
        }
        // Mirroring comes after rotation and works on plane coordinates, so at rotation 90 mirror
        // 1 reverses the canvas's y, not its x.
        switch (image.mirror) {
        case 0: break;
        case 1: px = (uint16_t)(image.mem_width - px - 1); break;
        case 2: py = (uint16_t)(image.mem_height - py - 1); break;
        case 3:
            px = (uint16_t)(image.mem_width - px - 1);
            py = (uint16_t)(image.mem_height - py - 1);
            break;
        default: return;
        }
        // Catches the subtractions above that wrapped below zero as well as plain overruns. The
        // index below relies on it to stay inside the rows of the plane.
        if (px >= image.mem_width || py >= image.mem_height) return;
        // Eight pixels a byte, the leftmost in the high bit: with 16 bytes a row, px = 10, py = 3
        // is byte 1 + 48 = 49, mask 0x20.
        const uint32_t index = (uint32_t)px / 8 + (uint32_t)py * image.width_bytes;
        const uint8_t bit = (uint8_t)(0x80 >> (px % 8));
        // A clear bit is ink. Black and red each clear a bit in their own plane and leave the
        // other plane alone, so one drawn over the other leaves both inked; any other colour sets
        // both bits and erases both inks.
        if (color == GUI_BLACK) {
            bw[index] = (uint8_t)(bw[index] & ~bit);
        } else if (color == GUI_RED) {
            red[index] = (uint8_t)(red[index] & ~bit);
        } else {
            bw[index] = (uint8_t)(bw[index] | bit);
            red[index] = (uint8_t)(red[index] | bit);
        }
    }

    // Rows and columns past the canvas size would all be dropped: the loops stop there.
    void clear_windows(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color)
    {
        // The end coordinates are exclusive. The limit is one past the canvas size because
        // set_pixel() lets a coordinate equal to the size through its first check.
        const uint32_t x_stop = x1 < image.width + 1u ? x1 : image.width + 1u;
        const uint32_t y_stop = y1 < image.height + 1u ? y1 : image.height + 1u;
        for (uint32_t y = y0; y < y_stop; y++)
            for (uint32_t x = x0; x < x_stop; x++) set_pixel((uint16_t)x, (uint16_t)y, color);
    }

    // The square of (x_start + i, y_start + j) for i, j < side, sums modulo 65536.
    void square(uint16_t x_start, uint16_t y_start, uint64_t side, uint16_t color)
    {
        // Small squares follow the definition literally. The casts make the sums wrap: from a
        // start of 65535, i = 1 is coordinate 0.
        if (side <= 16) {
            for (uint64_t i = 0; i < side; i++)
                for (uint64_t j = 0; j < side; j++)
                    set_pixel((uint16_t)(x_start + i), (uint16_t)(y_start + j), color);
            return;
        }
        // Only coordinates up to the canvas size can be painted: those the square covers.
        static uint16_t xs[65536], ys[65536];
        // Each covered coordinate is listed once, even where a side above 65536 would visit it
        // repeatedly; painting a pixel the same colour again changes nothing. The lists are
        // static, shared by all canvases, so only one thread may draw at a time.
        uint32_t nx = 0, ny = 0;
        for (uint32_t x = 0; x <= image.width; x++)
            if (covers(x_start, side, x)) xs[nx++] = (uint16_t)x;
        for (uint32_t y = 0; y <= image.height; y++)
            if (covers(y_start, side, y)) ys[ny++] = (uint16_t)y;
        for (uint32_t i = 0; i < nx; i++)
            for (uint32_t j = 0; j < ny; j++) set_pixel(xs[i], ys[j], color);
    }

    // The centred square of size 3 at x = 10 starts at 7 and has side 5, so it covers 7 to 11; the
    // other style starts at 9 and covers 9 to 11. Size 1 gives the single pixel 9 in both.
    void point(uint16_t x, uint16_t y, uint16_t color, uint32_t size, uint32_t style)
    {
        // Size 0 has to stop here: 2 * 0 - 1 would wrap to a huge unsigned side and cover the
        // whole canvas. A point off the canvas paints nothing, even if its square would reach back
        // onto it.
        if (x > image.width || y > image.height || size == 0) return;
        if (style == POINT_STYLE_CENTRED) {
            square((uint16_t)(x - size), (uint16_t)(y - size), 2 * (uint64_t)size - 1, color);
        } else {
            square((uint16_t)(x - 1), (uint16_t)(y - 1), size, color);
        }
    }

    // Bresenham's walk with both ends included. From (0, 0) to (4, 2) it visits (0, 0), (1, 1),
    // (2, 1), (3, 2) and (4, 2).
    void line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color, uint32_t width,
              uint32_t style)
    {
        uint16_t x = x0, y = y0;
        const int32_t dx = std::abs((int32_t)x1 - (int32_t)x0);
        const int32_t dy = std::abs((int32_t)y1 - (int32_t)y0);
        int32_t err = dx - dy;
        const int sx = x0 > x1 ? -1 : 1;
        const int sy = y0 > y1 ? -1 : 1;
        // Counting from 1 makes a dotted line paint its third, sixth and ninth points, so never
        // its first.
        for (uint32_t count = 1;; count++) {
            if (style == LINE_SOLID || (style == LINE_DOTTED && count % 3 == 0))
                point(x, y, color, width, POINT_STYLE_CENTRED);
            if (x == x1 && y == y1) break;
            // Both tests must use the error as it was before either step; one pass may then move x
            // and y together, which gives the diagonal steps.
            const int32_t e2 = 2 * err;
            if (e2 >= -dy) {
                err -= dy;
                x = (uint16_t)(x + sx);
            }
            if (e2 <= dx) {
                err += dx;
                y = (uint16_t)(y + sy);
            }
        }
    }

    void rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color, uint32_t fill,
                   uint32_t width)
    {
        // One corner off the canvas drops the whole rectangle; nothing is clipped.
        if (x0 > image.width || y0 > image.height || x1 > image.width || y1 > image.height) return;
        if (fill == FILL_SOLID) {
            // Row y1 itself gets no line, so equal or reversed y values paint nothing. The pen
            // width still spreads each row's line to its neighbours.
            for (uint16_t y = y0; y < y1; y++) line(x0, y, x1, y, color, width, LINE_SOLID);
        } else {
            line(x0, y0, x1, y0, color, width, LINE_SOLID);
            line(x0, y0, x0, y1, color, width, LINE_SOLID);
            line(x1, y0, x1, y1, color, width, LINE_SOLID);
            line(x0, y1, x1, y1, color, width, LINE_SOLID);
        }
    }

    // False where the library prints that the centre is off the canvas.
    bool circle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t color, uint32_t fill, uint32_t width)
    {
        if (xc > image.width || yc > image.height) return false;
        int32_t cx = 0, cy = r, err = 1 - (int32_t)r;
        // Walks one eighth of the circle, from the top to just before the diagonal. Radius 0 never
        // enters the loop and paints nothing, yet still returns true.
        while (cy > cx) {
            // Solid paints the run from cx to cy, FILL_NONE only its outer end. Any other fill
            // makes the run empty.
            const int32_t from = fill == FILL_SOLID ? cx : cy;
            const int32_t to = fill == FILL_SOLID || fill == FILL_NONE ? cy : cy - 1;
            for (int32_t s = from; s <= to; s++) {
                const uint16_t a = (uint16_t)cx, b = (uint16_t)s;
                // The eight reflections of (a, b) about the centre. Differences below zero wrap to
                // large values, which point() drops when they exceed the canvas.
                point((uint16_t)(xc + a), (uint16_t)(yc + b), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc + b), (uint16_t)(yc + a), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc - a), (uint16_t)(yc + b), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc - b), (uint16_t)(yc + a), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc - a), (uint16_t)(yc - b), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc - b), (uint16_t)(yc - a), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc + a), (uint16_t)(yc - b), color, width, POINT_STYLE_CENTRED);
                point((uint16_t)(xc + b), (uint16_t)(yc - a), color, width, POINT_STYLE_CENTRED);
            }
            // For r = 3 the error goes from -2 to 1 and then 2, so the walk paints offsets (0, 3)
            // and (1, 3) and stops at cx = cy = 2.
            if (err < 0) {
                err += 2 * cx + 3;
            } else {
                err += 2 * (cx - cy) + 5;
                cy--;
            }
            cx++;
        }
        return true;
    }

    // One glyph cell from its rows (nullptr: a blank cell).
    void glyph(uint16_t x, uint16_t y, const uint8_t *rows, const GuiFont &font, uint16_t bg, uint16_t fg)
    {
        if (x > image.width || y > image.height) return;
        // Rows of a glyph start on whole bytes: a font 11 wide uses 2 bytes a row.
        const uint32_t row_bytes = font.width / 8 + (font.width % 8 != 0 ? 1 : 0);
        for (uint32_t r = 0; r < font.height; r++) {
            for (uint32_t k = 0; k < font.width; k++) {
                const bool ink = rows != nullptr && (rows[r * row_bytes + k / 8] & (0x80 >> (k % 8))) != 0;
                if (ink) {
                    set_pixel((uint16_t)(x + k), (uint16_t)(y + r), fg);
                } else if (bg != kNoBackground) {
                    set_pixel((uint16_t)(x + k), (uint16_t)(y + r), bg);
                }
            }
        }
    }

    void character(uint16_t x, uint16_t y, uint8_t c, const GuiFont *font, uint16_t bg, uint16_t fg)
    {
        if (font == nullptr || font->table == nullptr) return;
        const uint32_t row_bytes = font->width / 8 + (font->width % 8 != 0 ? 1 : 0);
        // The table starts at the space, so 'A' (0x41) is glyph 33. Bytes outside the printable
        // ASCII range become blank cells, still filled with the background.
        const uint8_t *rows = c >= 0x20 && c <= 0x7E
                                  ? font->table + (uint32_t)(c - 0x20) * font->height * row_bytes
                                  : nullptr;
        glyph(x, y, rows, *font, bg, fg);
    }

    void string(uint16_t x_start, uint16_t y_start, const char *s, const GuiFont *font, uint16_t bg,
                uint16_t fg)
    {
        if (s == nullptr || font == nullptr) return;
        uint16_t x = x_start, y = y_start;
        for (; *s != '\0'; s++) {
            // The cell must fit whole: 7 wide on a canvas of 122, starting at 0, 17 cells fit and
            // the next starts a new row.
            if ((uint32_t)x + font->width > image.width) {
                x = x_start;
                y = (uint16_t)(y + font->height);
            }
            // Past the bottom, the text goes back to its first row, one cell right of the x just
            // settled above.
            if ((uint32_t)y + font->height > image.height) {
                y = y_start;
                x = (uint16_t)(x + font->width);
            }
            character(x, y, (uint8_t)*s, font, bg, fg);
            x = (uint16_t)(x + font->width);
        }
    }

    // A minus sign for a negative number, then its digits.
    void number(uint16_t x, uint16_t y, int32_t n, const GuiFont *font, uint16_t bg, uint16_t fg)
    {
        if (x > image.width || y > image.height) return;
        char text[12] = {};
        char reversed[10];
        int count = 0, length = 0;
        // Negating in unsigned arithmetic gives the most negative value its magnitude, 2147483648,
        // without overflow. Zero produces no digits, so the text stays empty.
        for (uint32_t m = n < 0 ? 0u - (uint32_t)n : (uint32_t)n; m != 0; m /= 10) reversed[count++] = (char)('0' + m % 10);
        if (n < 0) text[length++] = '-';
        while (count > 0) text[length++] = reversed[--count];
        string(x, y, text, font, bg, fg);
    }

    // hh:mm:ss, each field of 100 or more as "--".
    void time(uint16_t x, uint16_t y, const GuiTime *t, const GuiFont *font, uint16_t bg, uint16_t fg)
    {
        if (t == nullptr || font == nullptr) return;
        const auto tens = [](uint8_t v) { return (uint8_t)(v >= 100 ? '-' : '0' + v / 10); };
        const auto ones = [](uint8_t v) { return (uint8_t)(v >= 100 ? '-' : '0' + v % 10); };
        // Offsets use integer division: for w = 11 the cells start at 0, 11, 18, 27, 38, 47, 55
        // and 66. The colons overlap their neighbours, so the drawing order decides whose
        // background shows.
        const uint16_t w = font->width;
        character(x, y, tens(t->hour), font, bg, fg);
        character((uint16_t)(x + w), y, ones(t->hour), font, bg, fg);
        character((uint16_t)(x + w + w / 4 + w / 2), y, ':', font, bg, fg);
        character((uint16_t)(x + 2 * w + w / 2), y, tens(t->min), font, bg, fg);
        character((uint16_t)(x + 3 * w + w / 2), y, ones(t->min), font, bg, fg);
        character((uint16_t)(x + 4 * w + w / 2 - w / 4), y, ':', font, bg, fg);
        character((uint16_t)(x + 5 * w), y, tens(t->sec), font, bg, fg);
        character((uint16_t)(x + 6 * w), y, ones(t->sec), font, bg, fg);
    }

    // The distance from the start is taken modulo 65536, so a square that wraps is handled: start
    // 65530, side 10, c = 2 gives distance 8, which is covered.
    static bool covers(uint16_t start, uint64_t side, uint32_t c)
    {
        return side >= 65536 || (uint16_t)(c - start) < side;
    }
};

}  // namespace epd_paint_reference
