// The glass's reading of the RAM at a redraw: the emulator's own reading and, where a real
// panel might differ, the variants that render the alternative (Config::variants).
#include "variants.h"

#include <cstring>

// The pixel loop gives a fuzzer's search nothing to follow and would dominate its time.
#if defined(__clang__)
#define EPD_SIM_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define EPD_SIM_NO_COVERAGE
#endif

namespace epd_sim {
namespace {

constexpr int kGlassFirstSource = 8;

// The RAM column that drives column 0 of the glass. The glass starts at source S8; with
// S8-S167 selected RAM column 0 drives S8, otherwise S0.
int first_source_column(const PanelController &c)
{
    if ((c.variants() & kSourceOffset) && !sources_from_s8(c.update_control_2nd())) {
        return kGlassFirstSource;
    }
    return 0;
}

// A row eight pixels at a time, one RAM byte of each plane to eight Colour bytes side by
// side: the same colours as redrawn_pixel gives, without a branch.
using EightPixels = uint64_t;
static_assert(static_cast<int>(Colour::White) == 0 && static_cast<int>(Colour::Black) == 1 &&
                  static_cast<int>(Colour::Red) == 2,
              "the eight-pixel masks spell colours as these numbers");

struct EightPixelMasks {
    EightPixels black_where_clear[256];  // Black (1) for each 0 bit, White (0) for each 1
    EightPixels all_where_set[256];      // 0xFF for each 1 bit
};

EightPixels eight_bytes(uint8_t bits, uint8_t if_set, uint8_t if_clear)
{
    uint8_t bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = ((bits >> (7 - k)) & 1) ? if_set : if_clear;
    EightPixels eight;
    std::memcpy(&eight, bytes, sizeof eight);
    return eight;
}

const EightPixelMasks &masks()
{
    static const EightPixelMasks built = [] {
        EightPixelMasks m;
        for (int bits = 0; bits < 256; ++bits) {
            m.black_where_clear[bits] = eight_bytes(static_cast<uint8_t>(bits), 0, 1);
            m.all_where_set[bits] = eight_bytes(static_cast<uint8_t>(bits), 0xFF, 0);
        }
        return m;
    }();
    return built;
}

// Eight pixels after a refresh that showed `before` there; the same colours as
// redrawn_pixel gives, for each of the eight.
EPD_SIM_NO_COVERAGE EightPixels refreshed(EightPixels before, uint8_t black_white, uint8_t red,
                                          unsigned variants, bool partial)
{
    const EightPixelMasks &m = masks();
    const EightPixels ones = eight_bytes(0xFF, 1, 0);
    const EightPixels black_or_white = m.black_where_clear[black_white];
    if (partial) {
        // Red particles stay put; under partial-diff so does every pixel whose two bits
        // agree.
        EightPixels keep = ((before >> 1) & ones) * 0xFF;  // Red is the only colour with bit 1
        if (variants & kPartialDiff) keep |= ~m.all_where_set[black_white ^ red];
        return (before & keep) | (black_or_white & ~keep);
    }
    EightPixels shows_red = m.all_where_set[red];
    // Under red-over-black a pixel black in 0x24 stays black though 0x26 has it set.
    if (variants & kRedOverBlack) shows_red &= m.all_where_set[black_white];
    const EightPixels all_red = ones * static_cast<uint8_t>(Colour::Red);
    return (black_or_white & ~shows_red) | (all_red & shows_red);
}

EPD_SIM_NO_COVERAGE void refresh_row(const uint8_t *black_white, const uint8_t *red,
                                     unsigned variants, bool partial, Colour *pixels)
{
    constexpr int kWhole = kPanelColumns / 8, kTail = kPanelColumns % 8;
    EightPixels eight;
    for (int x = 0; x < kWhole; ++x) {
        std::memcpy(&eight, pixels + x * 8, sizeof eight);
        eight = refreshed(eight, black_white[x], red[x], variants, partial);
        std::memcpy(pixels + x * 8, &eight, sizeof eight);
    }
    uint8_t tail[8] = {};
    std::memcpy(tail, pixels + kWhole * 8, kTail);
    std::memcpy(&eight, tail, sizeof eight);
    eight = refreshed(eight, black_white[kWhole], red[kWhole], variants, partial);
    std::memcpy(tail, &eight, sizeof tail);
    std::memcpy(pixels + kWhole * 8, tail, kTail);
}

}  // namespace

Colour redrawn_pixel(Colour before, bool white, bool red, unsigned variants, bool partial)
{
    if (partial) {
        // A partial refresh drives only black and white; red particles stay put. Under
        // partial-diff 0x26 holds the previous picture and only changed pixels are driven.
        if (before == Colour::Red) return before;
        const bool was_white = red;
        if ((variants & kPartialDiff) && white == was_white) return before;
        return white ? Colour::White : Colour::Black;
    }
    if (red && !white && (variants & kRedOverBlack)) return Colour::Black;
    return red ? Colour::Red : (white ? Colour::White : Colour::Black);
}

bool reset_clears_registers(unsigned variants) { return (variants & kResetClears) != 0; }

EPD_SIM_NO_COVERAGE void redraw_glass(const PanelController &controller,
                                      Colour (&glass)[kPanelRows][kPanelColumns], bool partial)
{
    const int first = first_source_column(controller);
    static_assert(kGlassFirstSource + kPanelColumns <= kRamBytesPerRow * 8,
                  "every glass column has a RAM column");
    const unsigned variants = controller.variants();
    for (int row = 0; row < kPanelRows; ++row) {
        const uint8_t *black_white = controller.ram_row(kCmdWriteRamBlackWhite, row);
        const uint8_t *red = controller.ram_row(kCmdWriteRamRed, row);
        Colour *pixels = glass[row];
        refresh_row(black_white + first / 8, red + first / 8, variants, partial, pixels);
    }
}

}  // namespace epd_sim
