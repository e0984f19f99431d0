#include "red_rule.h"

#include <algorithm>
#include <array>

namespace epd_convert {
namespace {

// 0 at `none` and before it, 1 at `full` and past it, straight between.
constexpr float ramp(float v, float none, float full)
{
    const float t = (v - none) / (full - none);
    return t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f
                                        : t;
}

// A ramp over the 256 chromas, worked out once: the same values ramp() gives.
constexpr std::array<float, 256> chroma_ramp(float none, float full)
{
    std::array<float, 256> t{};
    for (int c = 0; c < 256; c++) t[c] = ramp(float(c), none, full);
    return t;
}

constexpr std::array<float, 256> kAnyByChroma = chroma_ramp(8.0f, 24.0f);
constexpr std::array<float, 256> kStrongByChroma = chroma_ramp(40.0f, 70.0f);

inline float weight_of(uint8_t r, uint8_t g, uint8_t b, RedRule rule)
{
    if (rule == RedRule::None) return 0.0f;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int chroma = hi - lo;
    if (rule == RedRule::Any) return kAnyByChroma[chroma];
    // Most colours of a photo get none, settled in whole numbers: red not the strongest
    // channel, a chroma of at most 40, a saturation of at most a half, or a hue at least 13
    // degrees towards yellow or 30 towards magenta. Each bound is one the rounded divisions
    // below cannot cross, so the weight is the same to the bit as worked out in full.
    const int towards_yellow = 60 * (int(g) - int(b));
    if (r < hi || chroma <= 40 || 2 * chroma <= hi || towards_yellow >= 13 * chroma ||
        -towards_yellow >= 30 * chroma) {
        return 0.0f;
    }
    // The hue in degrees from red: positive towards yellow (through orange), negative
    // towards magenta.
    const float hue = float(towards_yellow) / float(chroma);
    const float by_hue = hue >= 0.0f ? 1.0f - ramp(hue, 9.0f, 13.0f) : 1.0f - ramp(-hue, 15.0f, 30.0f);
    return by_hue * ramp(float(chroma) / float(hi), 0.5f, 0.65f) * kStrongByChroma[chroma];
}

}  // namespace

float red_weight(uint8_t r, uint8_t g, uint8_t b, RedRule rule)
{
    return weight_of(r, g, b, rule);
}

void red_weights(const epd_image::Rgb *from, const epd_image::Rgb *to, RedRule rule, float *out)
{
    for (; from != to; from++, out++) *out = weight_of(from->r, from->g, from->b, rule);
}

}  // namespace epd_convert
