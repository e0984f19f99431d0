// The glass's reading of the RAM at a redraw: the emulator's own reading and, where a real
// panel might differ, the variants that render the alternative (Config::variants).
#include "variants.h"

namespace epdsim {
namespace detail {
namespace {

constexpr uint8_t kSourcesFromS8 = 0x80;  // 0x21 second byte: sources S8-S167
constexpr int kGlassFirstSource = 8;

// Kept beside the controller's registers: power-on, 0x12 and (under reset-clears) the reset
// pulse set it to 0 through note_update_control.
uint8_t update_control_2nd = 0x00;

bool variant(unsigned bit) { return (state().config.variants & bit) != 0; }

// The RAM column that drives a column of the glass. The glass starts at source S8; with
// S8-S167 selected RAM column 0 drives S8, otherwise S0.
int source_column(int column) {
    if (variant(kSourceOffset) && !(update_control_2nd & kSourcesFromS8)) {
        return column + kGlassFirstSource;
    }
    return column;
}

}  // namespace

void note_update_control(uint8_t second_byte) { update_control_2nd = second_byte; }

bool reset_clears_registers() { return variant(kResetClears); }

Colour redrawn_pixel(Colour before, int column, int row, bool partial) {
    const int source = source_column(column);
    const bool white = ram_bit(0x24, source, row);
    if (partial) {
        // A partial refresh drives only black and white; red particles stay put. Under
        // partial-diff 0x26 holds the previous picture and only changed pixels are driven.
        if (before == Colour::Red) return before;
        const bool was_white = ram_bit(0x26, source, row);
        if (variant(kPartialDiff) && white == was_white) return before;
        return white ? Colour::White : Colour::Black;
    }
    const bool red = ram_bit(0x26, source, row);
    if (red && !white && variant(kRedOverBlack)) return Colour::Black;
    return red ? Colour::Red : (white ? Colour::White : Colour::Black);
}

}  // namespace detail
}  // namespace epdsim
