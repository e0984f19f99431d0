#include "red_rule.h"

#include <algorithm>

namespace png2epd {
namespace {

// 0 at `none` and before it, 1 at `full` and past it, straight between.
float ramp(float v, float none, float full)
{
    const float t = (v - none) / (full - none);
    return t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : t;
}

}  // namespace

float red_weight(uint8_t r, uint8_t g, uint8_t b, RedRule rule)
{
    if (rule == RedRule::None) return 0.0f;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const float chroma = float(hi - lo);
    if (rule == RedRule::Any) return ramp(chroma, 8.0f, 24.0f);
    if (r < hi || hi == lo) return 0.0f;  // red is not the strongest channel, or a grey
    // The hue in degrees from red: positive towards yellow (through orange), negative
    // towards magenta.
    const float hue = 60.0f * float(int(g) - int(b)) / chroma;
    const float by_hue = hue >= 0.0f ? 1.0f - ramp(hue, 9.0f, 13.0f) : 1.0f - ramp(-hue, 15.0f, 30.0f);
    return by_hue * ramp(chroma / float(hi), 0.5f, 0.65f) * ramp(chroma, 40.0f, 70.0f);
}

}  // namespace png2epd
