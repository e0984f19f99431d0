// The clock's face. The frame of the base picture leaves columns 10-239 clear on rows
// 25-90; cells at rows 26-89 are the only byte-aligned place where 64 rows fit. Eight
// cells (hh:mm:ss) take 7 * 27 + 32 = 221 columns, placed at 15-235 so that their ink
// (20-230) sits centred in the frame; five (hh:mm) take 140, at 55-194.
#include "clock_face.h"

#include <string.h>

#include "2in13_epd.h"
#include "images.h"

namespace {

const ClockLayout kSeconds = {8, 15};
const ClockLayout kMinutes = {5, 55};

const uint8_t *cell_image(char c)
{
    if (c == ':') {
        return gImage_numdot;
    }
    if (c < '0' || c > '9') {
        return gImage_white;
    }
    return Num + kClockCellColumns * kClockCellRowBytes * uint32_t(c - '0');
}

bool cell_ink(const uint8_t *image, uint32_t column, uint32_t row)
{
    return !((image[column * kClockCellRowBytes + row / 8] >> (7 - row % 8)) & 1);
}

}  // namespace

const ClockLayout *clock_layout(bool minutes) { return minutes ? &kMinutes : &kSeconds; }

uint32_t clock_cell_column(const ClockLayout *layout, int cell)
{
    return layout->first_column + kClockCellPitch * uint32_t(cell);
}

uint32_t clock_span(const ClockLayout *layout, const char *text, int first, int last,
                    uint8_t *rows, uint32_t *first_column)
{
    *first_column = clock_cell_column(layout, first);
    const uint32_t count = clock_cell_column(layout, last) + kClockCellColumns - *first_column;
    memset(rows, 0xFF, count * kClockCellRowBytes);
    // Ink is 0: AND-ing lets the later of two overlapping cells keep the other's ink.
    for (int cell = first; cell <= last; cell++) {
        const uint8_t *image = cell_image(text[cell]);
        uint8_t *at = rows + (clock_cell_column(layout, cell) - *first_column) * kClockCellRowBytes;
        for (uint32_t i = 0; i < kClockCellColumns * kClockCellRowBytes; i++) {
            at[i] &= image[i];
        }
    }
    return count;
}

void clock_picture(const ClockLayout *layout, const char *text, uint8_t *plane)
{
    memcpy(plane, gImage_basemap0, EPD_PLANE_BYTES);
    for (int cell = 0; cell < layout->cells; cell++) {
        const uint8_t *image = cell_image(text[cell]);
        for (uint32_t cx = 0; cx < kClockCellColumns; cx++) {
            uint8_t *column = plane + (clock_cell_column(layout, cell) + cx) * EPD_ROW_BYTES;
            for (uint32_t cy = 0; cy < kClockCellRows; cy++) {
                if (cell_ink(image, cx, cy)) {
                    const uint32_t row = kClockCellTop + cy;
                    column[row / 8] &= uint8_t(~(0x80u >> (row % 8)));
                }
            }
        }
    }
}
