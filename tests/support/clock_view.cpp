/*
 * Builds the expected clock picture pixel by pixel from the image arrays. The base view is
 * coloured first, then each character's bitmap is laid over it at its cell. Views run row by row,
 * 250 pixels each, while the bitmaps run column by column, so the two are indexed differently.
 */
#include "clock_view.h"

#include "images.h"

using epd_sim::Colour;

bool picture_ink(const uint8_t *picture, int row_bytes, int x, int y)
{
    return !((picture[x * row_bytes + y / 8] >> (7 - y % 8)) & 1);
}

int clock_cell_left(const std::string &text, int cell)
{
    return (text.size() == 5 ? 55 : 15) + 27 * cell;
}

// A digit is 32 columns of 8 bytes, 256 in all, so '3' starts at byte 768; other characters than
// digits and the colon have no bitmap.
const uint8_t *clock_cell_bitmap(char c) { return c == ':' ? gImage_numdot : Num + 256 * (c - '0'); }

std::vector<Colour> clock_base_view()
{
    std::vector<Colour> view(250 * 122);
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            view[y * 250 + x] = picture_ink(gImage_basemap1, 16, x, y)   ? Colour::Red
                                : picture_ink(gImage_basemap0, 16, x, y) ? Colour::Black
                                                                         : Colour::White;
        }
    }
    return view;
}

std::vector<Colour> clock_view(const std::string &text)
{
    std::vector<Colour> view = clock_base_view();
    for (int cell = 0; cell < int(text.size()); cell++) {
        for (int cx = 0; cx < kClockCellColumns; cx++) {
            for (int cy = 0; cy < kClockCellRows; cy++) {
                Colour &pixel = view[(kClockCellTop + cy) * 250 + clock_cell_left(text, cell) + cx];
                if (picture_ink(clock_cell_bitmap(text[cell]), 8, cx, cy)) {
                    pixel = Colour::Black;
                } else if (pixel != Colour::Black) {  // a neighbour's ink in the overlap stays
                    // Cells overlap by 5 columns (32 wide, 27 apart), so blank pixels clear the
                    // base's red but never black.
                    pixel = Colour::White;
                }
            }
        }
    }
    return view;
}
