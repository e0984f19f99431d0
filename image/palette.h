// The panel's three colours: the one palette that the converter aims at, the previews and the
// emulator's pictures show, and pictures are read back with.
#pragma once

#include <cstdint>

namespace epd_image {

enum class Colour : uint8_t {
    White,
    Black,
    Red
};

struct Rgb {
    uint8_t r, g, b;
};

// The panel's red is a deep one; white and black are the paper's.
constexpr Rgb kWhiteRgb{255, 255, 255};
constexpr Rgb kBlackRgb{0, 0, 0};
constexpr Rgb kRedRgb{200, 0, 0};

// The glass's own inks as a person sees them, in CIELAB lightness L* (0 black, 100 a perfect
// white): its white is far from white and its black far from black. Estimates for this kind
// of panel (no measurement of our own yet); a photo's tones are kept in their place between
// these two, and bench/dither_quality.py reads the same figures from here.
constexpr double kGlassWhiteLightness = 79.0;
constexpr double kGlassBlackLightness = 20.0;
constexpr double kGlassRedLightness = 34.0;

constexpr Rgb rgb_of(Colour colour)
{
    return colour == Colour::Black ? kBlackRgb : colour == Colour::Red ? kRedRgb
                                                                       : kWhiteRgb;
}

// The palette colour nearest to an sRGB colour (plain distance of the 8-bit values; a tie
// goes to white, then black). With `red_allowed` false only black and white are candidates.
inline Colour nearest_colour(uint8_t r, uint8_t g, uint8_t b, bool red_allowed = true)
{
    auto distance = [&](Rgb c) {
        const int dr = r - c.r, dg = g - c.g, db = b - c.b;
        return dr * dr + dg * dg + db * db;
    };
    const int white = distance(kWhiteRgb);
    const int black = distance(kBlackRgb);
    const int red = red_allowed ? distance(kRedRgb) : white + black + 1;
    if (white <= black && white <= red) {
        return Colour::White;
    }
    return black <= red ? Colour::Black : Colour::Red;
}

}  // namespace epd_image
