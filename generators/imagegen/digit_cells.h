// The clock's digit cells: upright pictures, packed column by column like the full pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "glyph_font.h"

namespace epd_imagegen {

struct DigitStyle {
    int size_x;
    int size_y;
    double embolden;
};
const DigitStyle kSmallDigits{30, 33, 0.8};  // 32 x 32 cells
const DigitStyle kLargeDigits{36, 62, 1.0};  // 32 x 64 cells

// The digit `c` centred in a 32 x `height` cell.
Picture digit(Font &font, char c, const DigitStyle &style, int height);
// The colon between hours and minutes, a 32 x 64 cell.
Picture colon();
// Byte row x is cell column x; bit y of the row (most significant bit first) is cell row y.
std::vector<uint8_t> pack_cell(const Picture &p);

}  // namespace epd_imagegen
