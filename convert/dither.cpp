#include "dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace epd_convert {
namespace {

using epd_image::Colour;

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
    // A grey (g, g, g) that may not take red is nearest black exactly when g < grey_split
    // (when split_found: see grey_split_of).
    float grey_split = 0.5f;
    bool split_found = false;
};

Light weighed_grey(float g)
{
    return {g, g, g};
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
    return v < 0.0f ? 0.0f : 1.0f < v ? 1.0f
                                      : v;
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

// Where a colour stands after its red weight is applied, and the inks it may take: with a
// weight of 1 it keeps its colour; with 0 it is its own grey, exactly (y + (v - y) * 0 is y),
// and may not take red; between, towards_grey.
template <bool kRed>
Light weighed(Light v, float weight, Coordinates &here, bool &red_allowed)
{
    const float y = luminance(v);
    red_allowed = !kRed || weight > 0.0f;
    if (kRed && weight < 1.0f) {
        v = weight == 0.0f ? Light{y, y, y} : Light{y + (v.r - y) * weight, y + (v.g - y) * weight, y + (v.b - y) * weight};
        here = coordinates_of(v);
    } else {
        here = {y, v.r - y, v.b - y};
    }
    return v;
}

// The nearest ink to a colour at `here`; on a tie the earlier of white, black, red; red only
// when `red_allowed`, black only when `black_allowed`. Without branches, and the ink's light
// chosen as values rather than read through a pointer: in error diffusion the choice changes
// from pixel to pixel in ways no predictor follows, and the next pixel waits for it.
struct Chosen {
    Colour colour;
    Light light;
};

template <bool kRed>
Chosen nearest_at(const Palette &inks, Coordinates here, bool red_allowed, bool black_allowed = true)
{
    const float to_white = distance(here, inks.white.at);
    const float to_black = black_allowed ? distance(here, inks.black.at) : 1e30f;
    const bool black = to_black < (to_white < 1e30f ? to_white : 1e30f);
    const float best = black ? to_black : to_white < 1e30f ? to_white
                                                           : 1e30f;
    const bool red = kRed && red_allowed && distance(here, inks.red.at) < best;
    auto pick = [&](float w, float k, float r) { return red ? r : black ? k
                                                                        : w; };
    const Light &w = inks.white.light, &k = inks.black.light, &r = inks.red.light;
    return {red ? Colour::Red : black ? Colour::Black
                                      : Colour::White,
            {pick(w.r, k.r, r.r), pick(w.g, k.g, r.g), pick(w.b, k.b, r.b)}};
}

uint32_t bits_of(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float float_of(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Whether nearest_at takes black for the grey g (red not allowed).
bool grey_is_black(const Palette &inks, float g)
{
    return nearest_at<false>(inks, coordinates_of(weighed_grey(g)), false).colour == Colour::Black;
}

// Where greys turn from black to white, so that a grey's ink is one comparison, the same to
// the bit as the distances give it. The distances' difference grows with the grey's distance
// from the split by about twice that, while their rounding stays below a millionth: away
// from the split the answer cannot turn. Near it, over thousands of floats either side,
// every grey is tried; a second turn there (none is expected) leaves the split unused.
void find_grey_split(Palette &inks)
{
    if (!grey_is_black(inks, 0.0f) || grey_is_black(inks, 1.0f)) return;
    uint32_t black = bits_of(0.0f), white = bits_of(1.0f);  // positive floats order as bits
    while (black + 1 < white) {
        const uint32_t mid = black + (white - black) / 2;
        (grey_is_black(inks, float_of(mid)) ? black : white) = mid;
    }
    constexpr uint32_t kNear = 1u << 14;
    for (uint32_t b = white - kNear; b < white; b++) {
        if (!grey_is_black(inks, float_of(b))) return;
    }
    for (uint32_t b = white; b < white + kNear; b++) {
        if (grey_is_black(inks, float_of(b))) return;
    }
    inks.grey_split = float_of(white);
    inks.split_found = true;
}

const Palette &palette()
{
    static const Palette inks = [] {
        auto ink = [](Colour c) {
            const epd_image::Rgb s = epd_image::rgb_of(c);
            const Light light{linear_of(s.r), linear_of(s.g), linear_of(s.b)};
            return Ink{c, light, coordinates_of(light)};
        };
        Palette p{ink(Colour::White), ink(Colour::Black), ink(Colour::Red)};
        find_grey_split(p);
        return p;
    }();
    return inks;
}

// Row y, from this_row (its light and the error spread into it from above) to `out`, the
// error spread on into next_row (the row below's light, as loaded). `weights` are row y's red
// weights and `red_white` its mixes of red and white (1: never black), at the same places as
// its pixels.
template <bool kRed>
void diffuse(std::vector<Light> &this_row, std::vector<Light> &next_row, const float *weights,
             const uint8_t *red_white, int y, epd_image::Picture &out)
{
    const Palette &inks = palette();
    const Light &white = inks.white.light;
    const bool split = inks.split_found;
    const int w = out.width;
    // Serpentine: every other row runs right to left, so the error does not drift one way.
    const bool forward = y % 2 == 0;
    const ptrdiff_t step = forward ? 1 : -1;
    const Light *p = &this_row[forward ? 1 : size_t(w)];
    const float *weight = &weights[forward ? 1 : size_t(w)];
    const uint8_t *two_inks = &red_white[forward ? 1 : size_t(w)];
    Light *below = &next_row[forward ? 1 : size_t(w)];
    Colour *o = &out.pixels[size_t(y) * w + (forward ? 0 : size_t(w) - 1)];
    // The error on its way: this row's next pixel's share, and the next row's pixels behind
    // and under this one, which take shares from it before they are stored.
    Light ahead{0, 0, 0}, behind{0, 0, 0}, under = *below;
    for (int i = 0; i < w; i++, p += step, weight += step, two_inks += step, below += step, o += step) {
        // Colours the panel cannot reach would pile up error without end; what cannot be
        // shown is let go at the edge of the range.
        Light v{clamp01(p->r + ahead.r), clamp01(p->g + ahead.g), clamp01(p->b + ahead.b)};
        Chosen ink;
        // A mix of red and white takes one of the two; with no red allowed it is paper.
        const bool red_white_mix = kRed && *two_inks != 0;
        // A grey, as every pixel of a black-and-white reduction is (all three channels take
        // the same sums) and every pixel of weight 0 becomes, takes its ink by the split.
        if (split && (!kRed || *weight == 0.0f)) {
            const float g = kRed ? luminance(v) : v.r;
            v = weighed_grey(g);
            const bool black = g < inks.grey_split;
            ink = {black ? Colour::Black : Colour::White, black ? inks.black.light : inks.white.light};
        } else {
            Coordinates here;
            bool red_allowed;
            v = weighed<kRed>(v, kRed ? *weight : 1.0f, here, red_allowed);
            ink = nearest_at<kRed>(inks, here, red_allowed, !red_white_mix);
        }
        // White itself (the letterbox's border, the paper of a drawing) leaves no error, nor
        // does a mix of red and white that may not take red (a pale pink): what it lacks of
        // white is no black for its neighbours to take.
        const bool paper = (v.r == white.r && v.g == white.g && v.b == white.b) || (red_white_mix && *weight == 0.0f);
        *o = paper ? Colour::White : ink.colour;
        const Light error = paper ? Light{0, 0, 0}
                                  : Light{v.r - ink.light.r, v.g - ink.light.g, v.b - ink.light.b};
        ahead = {error.r * (7.0f / 16), error.g * (7.0f / 16), error.b * (7.0f / 16)};
        below[-step] = plus_share(behind, error, 3.0f / 16);
        behind = plus_share(under, error, 5.0f / 16);
        under = plus_share(below[step], error, 1.0f / 16);
    }
    below[-step] = behind;
}

// The classic recursive Bayer matrix: each threshold 0-63 once in every 8 x 8 tile.
constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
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

// The same mix of white and red alone, black's share given to both as they stand.
Shares without_black(Shares s)
{
    const float both = s.white + s.red;
    if (both <= 0.0f) return {1, 0, 0};
    return {s.white / both, s.red / both, 0};
}

// One threshold per position, the same for both boundaries: darkest ink below the black
// share, red next, white above. A share s turns up at s of positions.
// A mix of red and white (`red_white` 1) shares itself between the two alone, and is paper
// where it may take no red.
template <bool kRed>
void ordered(const Light *v, const float *weights, const uint8_t *red_white, const float *thresholds,
             float red_level, Colour *o, int width)
{
    for (int x = 0; x < width; x++, v++, o++) {
        const float t = thresholds[x % 8];
        Shares s = shares_of<kRed>(kRed ? towards_grey(*v, weights[x]) : grey(*v), red_level);
        if (kRed && red_white[x]) s = weights[x] == 0.0f ? Shares{1, 0, 0} : without_black(s);
        *o = t < s.black ? Colour::Black : t < s.black + s.red ? Colour::Red
                                                               : Colour::White;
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

namespace {

// The sRGB curve at 4096 steps, straight between them: within a hundredth of a level.
constexpr int kSrgbSteps = 4096;
using SrgbTable = std::array<float, kSrgbSteps + 1>;

const SrgbTable &srgb_table()
{
    static const SrgbTable table = [] {
        SrgbTable t{};
        for (int i = 0; i <= kSrgbSteps; i++) {
            const double l = double(i) / kSrgbSteps;
            t[i] = float(255.0 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055));
        }
        return t;
    }();
    return table;
}

float srgb_from(const SrgbTable &table, float linear)
{
    const float at = clamp01(linear) * kSrgbSteps;
    const int i = at >= kSrgbSteps ? kSrgbSteps - 1 : int(at);
    return table[i] + (table[i + 1] - table[i]) * (at - float(i));
}

// An sRGB value (0-255, as srgb_of gives it) rounded to the nearest level, halves up, as
// lround rounds them (in double, where v + 0.5 is exact).
uint8_t to_byte(float v)
{
    const int rounded = int(double(v) + 0.5);
    return uint8_t(rounded > 255 ? 255 : rounded);
}

// The rounded values of srgb_from by the table's steps: on the curve's steepest step the
// value rises by 0.8 of a level, so a step's rounded value rises at most once, at `cut`.
// Rounded values then need no arithmetic but a comparison, and are the same to the bit.
struct SrgbLevels {
    std::array<uint8_t, kSrgbSteps> start{};
    std::array<float, kSrgbSteps> cut{};  // where on the step (as `at`) the level goes up
    bool exact = true;                    // every step rises at most once
};

const SrgbLevels &srgb_levels()
{
    static const SrgbLevels levels = [] {
        const SrgbTable &table = srgb_table();
        auto level_at = [&](float at) {  // as srgb_rounded would round srgb_of(at / steps)
            const int i = at >= kSrgbSteps ? kSrgbSteps - 1 : int(at);
            return to_byte(table[i] + (table[i + 1] - table[i]) * (at - float(i)));
        };
        SrgbLevels l;
        for (int i = 0; i < kSrgbSteps; i++) {
            // The step's values as floats, in order: positive floats order as their bits.
            uint32_t lo = bits_of(float(i));
            const uint32_t last = i == kSrgbSteps - 1 ? bits_of(float(kSrgbSteps)) : bits_of(float(i + 1)) - 1;
            const uint8_t first = level_at(float(i));
            l.start[i] = first;
            const uint8_t end = level_at(float_of(last));
            if (end == first) {
                l.cut[i] = float(kSrgbSteps + 1);  // never reached
                continue;
            }
            l.exact = l.exact && end == first + 1;
            uint32_t hi = last;  // level_at(hi) > first; find the least such
            while (lo + 1 < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                (level_at(float_of(mid)) > first ? hi : lo) = mid;
            }
            l.cut[i] = float_of(hi);
        }
        return l;
    }();
    return levels;
}

}  // namespace

float srgb_of(float linear)
{
    return srgb_from(srgb_table(), linear);
}

void srgb_rounded(const Light *from, const Light *to, epd_image::Rgb *out)
{
    const SrgbLevels &levels = srgb_levels();
    if (!levels.exact) {
        const SrgbTable &table = srgb_table();
        for (; from != to; from++, out++) {
            *out = {to_byte(srgb_from(table, from->r)), to_byte(srgb_from(table, from->g)),
                    to_byte(srgb_from(table, from->b))};
        }
        return;
    }
    auto level = [&](float linear) {
        const float at = clamp01(linear) * kSrgbSteps;
        const int i = at >= kSrgbSteps ? kSrgbSteps - 1 : int(at);
        return uint8_t(levels.start[i] + (at >= levels.cut[i]));
    };
    for (; from != to; from++, out++) *out = {level(from->r), level(from->g), level(from->b)};
}

namespace {

// CIELAB lightness of a luminance (0-1), and back.
double lightness_of(double y)
{
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    return y > e ? 116.0 * std::cbrt(y) - 16.0 : k * y;
}

double luminance_of(double lightness)
{
    constexpr double k = 24389.0 / 27.0;
    const double f = (lightness + 16.0) / 116.0;
    return lightness > 8.0 ? f * f * f : lightness / k;
}

// The share of the way from the glass's black to its white that keeps a luminance's
// lightness, at 4096 steps of luminance, straight between.
constexpr int kGlassSteps = 4096;
using GlassTable = std::array<float, kGlassSteps + 1>;

const GlassTable &glass_shares()
{
    static const GlassTable table = [] {
        const double black = luminance_of(epd_image::kGlassBlackLightness);
        const double white = luminance_of(epd_image::kGlassWhiteLightness);
        const double span = epd_image::kGlassWhiteLightness - epd_image::kGlassBlackLightness;
        GlassTable t{};
        for (int i = 0; i <= kGlassSteps; i++) {
            const double kept = epd_image::kGlassBlackLightness + lightness_of(double(i) / kGlassSteps) * span / 100.0;
            t[size_t(i)] = float((luminance_of(kept) - black) / (white - black));
        }
        return t;
    }();
    return table;
}

}  // namespace

namespace {

// The share of the way from the glass's black to its white that keeps luminance y's lightness.
float glass_share(const GlassTable &shares, float y)
{
    const float at = y * kGlassSteps;
    const int i = at >= kGlassSteps ? kGlassSteps - 1 : int(at);
    return shares[size_t(i)] + (shares[size_t(i) + 1] - shares[size_t(i)]) * (at - float(i));
}

}  // namespace

void onto_the_glass(Light *from, Light *to, const float *weights)
{
    const GlassTable &shares = glass_shares();
    if (!weights) {
        for (Light *v = from; v != to; v++) {
            if (v->r == 1.0f && v->g == 1.0f && v->b == 1.0f) continue;  // paper stays paper
            const float share = glass_share(shares, clamp01(luminance(*v)));
            *v = {share, share, share};  // black and white only: the grey it is reduced to
        }
        return;
    }
    for (const float *weight = weights; from != to; from++, weight++) {
        Light &v = *from;
        if (v.r == 1.0f && v.g == 1.0f && v.b == 1.0f) continue;
        const float y = clamp01(luminance(v));
        const float lift = (glass_share(shares, y) - y) * (1.0f - *weight);
        v = {clamp01(v.r + lift), clamp01(v.g + lift), clamp01(v.b + lift)};
    }
}

Ditherer::Ditherer(int width, int height, DitherKind kind, bool red)
    : width_(width), kind_(kind), red_(red), out_(width, height)
{
    this_row_.resize(size_t(width) + 2);
    next_row_.resize(size_t(width) + 2);
    this_weights_.resize(size_t(width) + 2, 0.0f);
    next_weights_.resize(size_t(width) + 2, 0.0f);
    this_red_white_.resize(size_t(width) + 2, 0);
    next_red_white_.resize(size_t(width) + 2, 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) thresholds_[y][x] = (kBayer8[y][x] + 0.5f) / 64.0f;
    }
}

void Ditherer::diffuse_row(int y)
{
    if (red_) {
        diffuse<true>(this_row_, next_row_, this_weights_.data(), this_red_white_.data(), y, out_);
    } else {
        diffuse<false>(this_row_, next_row_, this_weights_.data(), this_red_white_.data(), y, out_);
    }
    std::swap(this_row_, next_row_);
    std::swap(this_weights_, next_weights_);
    std::swap(this_red_white_, next_red_white_);
}

void Ditherer::ordered_row(const Light *row, const float *weights, const uint8_t *red_white, int y)
{
    const float red_level = palette().red.light.r;
    Colour *o = &out_.pixels[size_t(y) * width_];
    if (red_) {
        ordered<true>(row, weights, red_white, thresholds_[y % 8], red_level, o, width_);
    } else {
        ordered<false>(row, weights, red_white, thresholds_[y % 8], red_level, o, width_);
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

uint8_t *Ditherer::next_red_white()
{
    const bool first = kind_ == DitherKind::Diffusion && rows_in_ == 0;
    return &(first ? this_red_white_ : next_red_white_)[1];
}

void Ditherer::add_row()
{
    Light *row = next_row();  // the row just filled
    const float *weights = next_weights();
    const uint8_t *red_white = next_red_white();
    const int y = rows_in_++;
    if (!red_) std::transform(row, row + width_, row, grey);
    if (kind_ == DitherKind::Ordered) {
        ordered_row(row, weights, red_white, y);
    } else if (y > 0) {
        diffuse_row(y - 1);  // a row is reduced once the row below it is in, to take its error
    }
}

epd_image::Picture Ditherer::picture()
{
    // The last row's error below goes nowhere.
    if (kind_ == DitherKind::Diffusion && rows_in_ > 0) diffuse_row(rows_in_ - 1);
    return std::move(out_);
}

}  // namespace epd_convert
