#include "dither.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace png2epd {
namespace {

using epdimage::Colour;

constexpr float kLuma[3] = {0.2126f, 0.7152f, 0.0722f};

float luminance(Light c)
{
    return kLuma[0] * c.r + kLuma[1] * c.g + kLuma[2] * c.b;
}

// Where a colour lies by lightness and by colour apart: plain distance in RGB would take red
// for a mid-grey (it lies nearer the middle of the cube than black or white do) and sprinkle
// red dots over every grey.
struct Coordinates {
    float lightness, red_apart, blue_apart;
};

Coordinates coordinates_of(Light c)
{
    const float y = luminance(c);
    return {y, c.r - y, c.b - y};
}

float distance(Coordinates a, Coordinates b)
{
    const float l = a.lightness - b.lightness, r = a.red_apart - b.red_apart, u = a.blue_apart - b.blue_apart;
    float d = 0;
    d += l * l;
    d += r * r;
    d += u * u;
    return d;
}

struct Ink {
    Colour colour;
    Light light;
    Coordinates at;
};

// The palette in linear light, with each ink's coordinates worked out once.
struct Palette {
    Ink white, black, red;
};

Palette palette()
{
    auto ink = [](Colour c) {
        const epdimage::Rgb s = epdimage::rgb_of(c);
        const Light light{linear_of(s.r), linear_of(s.g), linear_of(s.b)};
        return Ink{c, light, coordinates_of(light)};
    };
    return {ink(Colour::White), ink(Colour::Black), ink(Colour::Red)};
}

// The nearest ink; on a tie the earlier of white, black, red. Red only when `red_allowed`.
template <bool kRed>
const Ink &nearest_ink(const Palette &inks, Light v, bool red_allowed)
{
    const Coordinates here = coordinates_of(v);
    const Ink *best = &inks.white;
    float best_distance = 1e30f;
    const float to_white = distance(here, inks.white.at);
    if (to_white < best_distance) best_distance = to_white;
    const float to_black = distance(here, inks.black.at);
    if (to_black < best_distance) {
        best_distance = to_black;
        best = &inks.black;
    }
    if (kRed && red_allowed && distance(here, inks.red.at) < best_distance) best = &inks.red;
    return *best;
}

// Black and white only: the colour's luminance stands for all three channels.
Light grey(Light c)
{
    const float y = luminance(c);
    return {y, y, y};
}

// std::clamp to 0-1 (a value not below 0 nor above 1 stays as it is, NaN too), taking the
// value itself: the per-pixel loops carry no references to check.
float clamp01(float v)
{
    return v < 0.0f ? 0.0f : 1.0f < v ? 1.0f : v;
}

// The colour of `v` kept as far as `weight` (0-1) says, the rest its own grey: a weight of 0
// leaves grey, which never comes nearer red than black or white.
Light towards_grey(Light v, float weight)
{
    if (weight >= 1.0f) return v;
    const float y = luminance(v);
    return {y + (v.r - y) * weight, y + (v.g - y) * weight, y + (v.b - y) * weight};
}

// `to` and a share of the error: the order of the sums is the order in which the error
// reaches a pixel, so that every pixel's light comes out the same to the last bit.
Light plus_share(Light to, Light error, float share)
{
    return {to.r + error.r * share, to.g + error.g * share, to.b + error.b * share};
}

// Row y, from this_row (its light and the error spread into it from above) to `out`, the
// error spread on into next_row (the row below's light, as loaded). `weights` are row y's red
// weights, at the same places as its pixels.
template <bool kRed>
void diffuse(std::vector<Light> &this_row, std::vector<Light> &next_row, const float *weights, int y,
             epdimage::Picture &out)
{
    const Palette inks = palette();
    const Light &white = inks.white.light;
    const int w = out.width;
    // Serpentine: every other row runs right to left, so the error does not drift one way.
    const bool forward = y % 2 == 0;
    const ptrdiff_t step = forward ? 1 : -1;
    const Light *p = &this_row[forward ? 1 : size_t(w)];
    const float *weight = &weights[forward ? 1 : size_t(w)];
    Light *below = &next_row[forward ? 1 : size_t(w)];
    Colour *o = &out.pixels[size_t(y) * w + (forward ? 0 : size_t(w) - 1)];
    // The error on its way: this row's next pixel's share, and the next row's pixels behind
    // and under this one, which take shares from it before they are stored.
    Light ahead{0, 0, 0}, behind{0, 0, 0}, under = *below;
    for (int i = 0; i < w; i++, p += step, weight += step, below += step, o += step) {
        // Colours the panel cannot reach would pile up error without end; what cannot be
        // shown is let go at the edge of the range.
        Light v{clamp01(p->r + ahead.r), clamp01(p->g + ahead.g), clamp01(p->b + ahead.b)};
        if (kRed) v = towards_grey(v, *weight);
        Light error{0, 0, 0};
        // White itself (the letterbox's border, the paper of a drawing) leaves no error.
        if (v.r != white.r || v.g != white.g || v.b != white.b) {
            const Ink &ink = nearest_ink<kRed>(inks, v, !kRed || *weight > 0.0f);
            *o = ink.colour;
            error = {v.r - ink.light.r, v.g - ink.light.g, v.b - ink.light.b};
        }
        ahead = {error.r * (7.0f / 16), error.g * (7.0f / 16), error.b * (7.0f / 16)};
        below[-step] = plus_share(behind, error, 3.0f / 16);
        behind = plus_share(under, error, 5.0f / 16);
        under = plus_share(below[step], error, 1.0f / 16);
    }
    below[-step] = behind;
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

template <bool kRed>
Shares shares_of(Light v, float red_level)
{
    float w = clamp01((v.g + v.b) / 2);
    float r = 0.0f;
    if (kRed) {
        const float red_share = (v.r - w) / red_level;
        r = 0.0f < red_share ? red_share : 0.0f;  // std::max(0, red_share)
    }
    if (!kRed) w = clamp01(v.r);  // a grey picture: all channels alike
    if (w + r > 1) {
        const float scale = 1 / (w + r);
        w *= scale;
        r *= scale;
    }
    return {w, r, 1 - w - r};
}

// One threshold per position, the same for both boundaries: darkest ink below the black
// share, red next, white above. A share s turns up at s of positions.
template <bool kRed>
void ordered(const Light *v, const float *weights, const float *thresholds, float red_level, Colour *o,
             int width)
{
    for (int x = 0; x < width; x++, v++, o++) {
        const float t = thresholds[x % 8];
        const Shares s = shares_of<kRed>(kRed ? towards_grey(*v, weights[x]) : grey(*v), red_level);
        *o = t < s.black ? Colour::Black : t < s.black + s.red ? Colour::Red : Colour::White;
    }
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

float srgb_of(float linear)
{
    // The curve at 4096 steps, straight between them: within a hundredth of a level.
    constexpr int kSteps = 4096;
    static const std::array<float, kSteps + 1> table = [] {
        std::array<float, kSteps + 1> t{};
        for (int i = 0; i <= kSteps; i++) {
            const double l = double(i) / kSteps;
            t[i] = float(255.0 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055));
        }
        return t;
    }();
    const float at = clamp01(linear) * kSteps;
    const int i = at >= kSteps ? kSteps - 1 : int(at);
    return table[i] + (table[i + 1] - table[i]) * (at - float(i));
}

Ditherer::Ditherer(int width, int height, DitherKind kind, bool red)
    : width_(width), kind_(kind), red_(red), out_(width, height)
{
    this_row_.resize(size_t(width) + 2);
    next_row_.resize(size_t(width) + 2);
    this_weights_.resize(size_t(width) + 2, 0.0f);
    next_weights_.resize(size_t(width) + 2, 0.0f);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) thresholds_[y][x] = (kBayer8[y][x] + 0.5f) / 64.0f;
    }
}

void Ditherer::diffuse_row(int y)
{
    if (red_) {
        diffuse<true>(this_row_, next_row_, this_weights_.data(), y, out_);
    } else {
        diffuse<false>(this_row_, next_row_, this_weights_.data(), y, out_);
    }
    std::swap(this_row_, next_row_);
    std::swap(this_weights_, next_weights_);
}

void Ditherer::ordered_row(const Light *row, const float *weights, int y)
{
    const float red_level = palette().red.light.r;
    Colour *o = &out_.pixels[size_t(y) * width_];
    if (red_) {
        ordered<true>(row, weights, thresholds_[y % 8], red_level, o, width_);
    } else {
        ordered<false>(row, weights, thresholds_[y % 8], red_level, o, width_);
    }
}

Light *Ditherer::next_row()
{
    const bool first = kind_ == DitherKind::Diffusion && rows_in_ == 0;
    return &(first ? this_row_ : next_row_)[1];
}

float *Ditherer::next_weights()
{
    const bool first = kind_ == DitherKind::Diffusion && rows_in_ == 0;
    return &(first ? this_weights_ : next_weights_)[1];
}

void Ditherer::add_row()
{
    Light *row = next_row();  // the row just filled
    const float *weights = next_weights();
    const int y = rows_in_++;
    if (!red_) std::transform(row, row + width_, row, grey);
    if (kind_ == DitherKind::Ordered) {
        ordered_row(row, weights, y);
    } else if (y > 0) {
        diffuse_row(y - 1);  // a row is reduced once the row below it is in, to take its error
    }
}

epdimage::Picture Ditherer::picture()
{
    // The last row's error below goes nowhere.
    if (kind_ == DitherKind::Diffusion && rows_in_ > 0) diffuse_row(rows_in_ - 1);
    return std::move(out_);
}

}  // namespace png2epd
