/* Whole-frame transfers into both controller RAMs, followed by a refresh. */
#include "2in13_epd.h"

#include <stddef.h>

#include "epd_internal.h"

namespace {

/* XORed into every byte of a plane: the red RAM takes 1 = red, the paint library 0 = red. */
constexpr uint8_t kAsIs = 0x00;
constexpr uint8_t kComplemented = 0xFF;

void write_plane(uint8_t ram, const uint8_t *plane, uint8_t invert)
{
    epd_panel_plane(epd_classic_panel(), ram, plane, EPD_PLANE_BYTES, invert);
    epd_classic_report();
}

/* Row by row through the transform, into one block. */
void write_plane_shifted(uint8_t ram, const uint8_t *plane, int complemented)
{
    static uint8_t shifted[EPD_PLANE_BYTES];
    for (int r = 0; r < EPD_HEIGHT; r++) {
        EPD_Shift_Row(plane + r * EPD_ROW_BYTES, shifted + r * EPD_ROW_BYTES, complemented);
    }
    write_plane(ram, shifted, kAsIs);
}

/* The shifted pictures' two RAM writes, common to the full, fast and base-map transfers. */
void write_shifted_pair(const uint8_t *bw, const uint8_t *red)
{
    write_plane_shifted(kWriteRamBlackWhite, bw, 0);
    write_plane_shifted(kWriteRamRed, red, 1);
}

}  // namespace

/* Six 1-bits ahead of the row's first 122 bits: under X-decrementing entry they land on
 * the six columns the glass does not have. */
void EPD_Shift_Row(const uint8_t *row, uint8_t *out, int complemented)
{
    if (row == NULL || out == NULL) {
        return;
    }
    const uint8_t invert = complemented ? 0xFF : 0x00;
    out[0] = (uint8_t)((0xFC | (row[0] >> 6)) ^ invert);
    for (int j = 1; j < EPD_ROW_BYTES; j++) {
        out[j] = (uint8_t)((((row[j - 1] << 2) | (row[j] >> 6)) & 0xFF) ^ invert);
    }
}

void EPD_Display(const uint8_t *bw, const uint8_t *red)
{
    if (bw == NULL || red == NULL) {
        return;
    }
    write_plane(kWriteRamBlackWhite, bw, kAsIs);
    write_plane(kWriteRamRed, red, kComplemented);
    EPD_Update();
}

void EPD_WhiteScreen_ALL(const uint8_t *bw, const uint8_t *red)
{
    if (bw == NULL || red == NULL) {
        return;
    }
    write_shifted_pair(bw, red);
    EPD_Update();
}

void EPD_WhiteScreen_ALL_Fast(const uint8_t *bw, const uint8_t *red)
{
    if (bw == NULL || red == NULL) {
        return;
    }
    write_shifted_pair(bw, red);
    EPD_Update_Fast();
}

/* After the refresh the red RAM gets the shown black/white picture: partial refreshes
 * compare against it. */
void EPD_SetRAMValue_BaseMap(const uint8_t *bw, const uint8_t *red)
{
    if (bw == NULL || red == NULL) {
        return;
    }
    write_shifted_pair(bw, red);
    EPD_Update_BaseMap();
    Epaper_READBUSY();
    write_plane_shifted(kWriteRamRed, bw, 0);
}
