// The glass's reading of the RAM at a redraw: the emulator's own reading and, where a real
// panel might differ, the variants that render the alternative (Config::variants).
#include "variants.h"

// The pixel loop gives a fuzzer's search nothing to follow and would dominate its time.
#if defined(__clang__)
#define EPD_SIM_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define EPD_SIM_NO_COVERAGE
#endif

namespace epdsim {
namespace {

constexpr uint8_t kSourcesFromS8 = 0x80;  // 0x21 second byte: sources S8-S167
constexpr int kGlassFirstSource = 8;

// The RAM column that drives column 0 of the glass. The glass starts at source S8; with
// S8-S167 selected RAM column 0 drives S8, otherwise S0.
int first_source_column(const PanelController &c) {
    if ((c.variants() & kSourceOffset) && !(c.update_control_2nd() & kSourcesFromS8)) {
        return kGlassFirstSource;
    }
    return 0;
}

// What one pixel of the glass shows after a redraw that showed `before` there.
inline Colour redrawn_pixel(const PanelController &c, Colour before, int source, int row,
                            bool partial) {
    const bool white = c.ram_bit(kWriteRamBlackWhite, source, row);
    if (partial) {
        // A partial refresh drives only black and white; red particles stay put. Under
        // partial-diff 0x26 holds the previous picture and only changed pixels are driven.
        if (before == Colour::Red) return before;
        const bool was_white = c.ram_bit(kWriteRamRed, source, row);
        if ((c.variants() & kPartialDiff) && white == was_white) return before;
        return white ? Colour::White : Colour::Black;
    }
    const bool red = c.ram_bit(kWriteRamRed, source, row);
    if (red && !white && (c.variants() & kRedOverBlack)) return Colour::Black;
    return red ? Colour::Red : (white ? Colour::White : Colour::Black);
}

}  // namespace

bool reset_clears_registers(unsigned variants) { return (variants & kResetClears) != 0; }

EPD_SIM_NO_COVERAGE void redraw_glass(const PanelController &controller,
                                      Colour (&glass)[kPanelRows][kPanelColumns], bool partial) {
    const int first = first_source_column(controller);
    for (int row = 0; row < kPanelRows; ++row) {
        for (int column = 0; column < kPanelColumns; ++column) {
            Colour &pixel = glass[row][column];
            pixel = redrawn_pixel(controller, pixel, first + column, row, partial);
        }
    }
}

}  // namespace epdsim
