#include "dither.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace png2epd {
namespace {

using epdimage::Colour;

struct Ink {
    Colour colour;
    float rgb[3];
};

// The palette in linear light, built once.
std::array<Ink, 3> inks()
{
    auto ink = [](Colour c) {
        const epdimage::Rgb s = epdimage::rgb_of(c);
        return Ink{c, {linear_of(s.r), linear_of(s.g), linear_of(s.b)}};
    };
    return {ink(Colour::White), ink(Colour::Black), ink(Colour::Red)};
}

constexpr float kLuma[3] = {0.2126f, 0.7152f, 0.0722f};

// The nearest ink by lightness and by colour apart: plain distance in RGB would take red
// for a mid-grey (it lies nearer the middle of the cube than black or white do) and sprinkle
// red dots over every grey.
const Ink &nearest_ink(const std::array<Ink, 3> &palette, const float *v, bool red)
{
    auto coordinates = [](const float *c, float *out) {
        const float y = kLuma[0] * c[0] + kLuma[1] * c[1] + kLuma[2] * c[2];
        out[0] = y;
        out[1] = c[0] - y;
        out[2] = c[2] - y;
    };
    float here[3];
    coordinates(v, here);
    const Ink *best = &palette[0];
    float best_distance = 1e30f;
    for (size_t i = 0; i < (red ? 3u : 2u); i++) {
        float there[3];
        coordinates(palette[i].rgb, there);
        float d = 0;
        for (int c = 0; c < 3; c++) d += (here[c] - there[c]) * (here[c] - there[c]);
        if (d < best_distance) {
            best_distance = d;
            best = &palette[i];
        }
    }
    return *best;
}

// Black and white only: the colour's luminance stands for all three channels.
LinearPicture grey(const LinearPicture &picture)
{
    LinearPicture out = picture;
    for (size_t i = 0; i < out.rgb.size(); i += 3) {
        const float y = kLuma[0] * out.rgb[i] + kLuma[1] * out.rgb[i + 1] + kLuma[2] * out.rgb[i + 2];
        out.rgb[i] = out.rgb[i + 1] = out.rgb[i + 2] = y;
    }
    return out;
}

epdimage::Picture diffuse(LinearPicture work, bool red)
{
    const std::array<Ink, 3> palette = inks();
    const int w = work.width, h = work.height;
    epdimage::Picture out(w, h);
    auto at = [&](int x, int y) { return &work.rgb[(size_t(y) * w + x) * 3]; };
    auto spread = [&](int x, int y, const float *error, float share) {
        if (x < 0 || x >= w || y >= h) return;
        float *p = at(x, y);
        for (int c = 0; c < 3; c++) p[c] += error[c] * share;
    };
    for (int y = 0; y < h; y++) {
        // Serpentine: every other row runs right to left, so the error does not drift one way.
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < w; i++) {
            const int x = forward ? i : w - 1 - i;
            float *p = at(x, y);
            // Colours the panel cannot reach would pile up error without end; what cannot be
            // shown is let go at the edge of the range.
            for (int c = 0; c < 3; c++) p[c] = std::clamp(p[c], 0.0f, 1.0f);
            const Ink &ink = nearest_ink(palette, p, red);
            out.at(x, y) = ink.colour;
            const float error[3] = {p[0] - ink.rgb[0], p[1] - ink.rgb[1], p[2] - ink.rgb[2]};
            spread(x + step, y, error, 7.0f / 16);
            spread(x - step, y + 1, error, 3.0f / 16);
            spread(x, y + 1, error, 5.0f / 16);
            spread(x + step, y + 1, error, 1.0f / 16);
        }
    }
    return out;
}

// The classic recursive Bayer matrix: each threshold 0-63 once in every 8 x 8 tile.
constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// How much of white, red and black mixes to a colour: white and black carry its green and
// blue (the greys), red the rest of its red channel, clamped to what the inks can make.
struct Shares {
    float white, red, black;
};

Shares shares_of(const float *v, float red_level, bool red)
{
    float w = std::clamp((v[1] + v[2]) / 2, 0.0f, 1.0f);
    float r = red ? std::max(0.0f, (v[0] - w) / red_level) : 0.0f;
    if (!red) w = std::clamp(v[0], 0.0f, 1.0f);  // a grey picture: all channels alike
    if (w + r > 1) {
        const float scale = 1 / (w + r);
        w *= scale;
        r *= scale;
    }
    return {w, r, 1 - w - r};
}

epdimage::Picture ordered(const LinearPicture &work, bool red)
{
    const float red_level = inks()[2].rgb[0];
    epdimage::Picture out(work.width, work.height);
    for (int y = 0; y < work.height; y++) {
        for (int x = 0; x < work.width; x++) {
            // One threshold per position, the same for both boundaries: darkest ink below
            // the black share, red next, white above. A share s turns up at s of positions.
            const float t = (kBayer8[y % 8][x % 8] + 0.5f) / 64.0f;
            const Shares s = shares_of(&work.rgb[(size_t(y) * work.width + x) * 3], red_level, red);
            out.at(x, y) = t < s.black ? Colour::Black : t < s.black + s.red ? Colour::Red : Colour::White;
        }
    }
    return out;
}

}  // namespace

float linear_of(uint8_t srgb)
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; i++) {
            const double s = i / 255.0;
            t[i] = float(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table[srgb];
}

epdimage::Picture dither(const LinearPicture &picture, DitherKind kind, bool red)
{
    const LinearPicture work = red ? picture : grey(picture);
    return kind == DitherKind::Diffusion ? diffuse(work, red) : ordered(work, red);
}

}  // namespace png2epd
