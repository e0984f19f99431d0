// Mixes of two inks under the default options: the anti-aliased edges between red and white
// become red or white, never black, drawn on their own or dithered inside a photo, and greys
// never red. Held against CIELAB worked out here
// from its definition, on pictures drawn here as an anti-aliasing painter draws them
// (coverage blended in sRGB values).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert.h"
#include "ink_mixes.h"
#include "red_rule.h"
#include "support/conversion_reference.h"

namespace {

using epd_image::Colour;

struct Lab {
    double l, a, b;
};

Lab cielab(const uint8_t *c)
{
    double xyz[3] = {0, 0, 0};
    const double m[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                            {0.2126729, 0.7151522, 0.0721750},
                            {0.0193339, 0.1191920, 0.9503041}};
    for (int k = 0; k < 3; k++) {
        const double v = c[k] / 255.0;
        const double lin = v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
        for (int row = 0; row < 3; row++) xyz[row] += m[row][k] * lin;
    }
    const double white[3] = {0.95047, 1.0, 1.08883};
    double f[3];
    for (int k = 0; k < 3; k++) {
        const double t = xyz[k] / white[k];
        f[k] = t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

double delta_e(const Lab &p, const Lab &q)
{
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

// The least CIELAB distance from a colour to the sRGB segment from `red` to white, the
// segment taken at 2048 steps.
double to_red_white(const uint8_t *c, const uint8_t *red)
{
    static std::map<std::array<uint8_t, 6>, double> known;  // the pictures repeat their colours
    const std::array<uint8_t, 6> key{c[0], c[1], c[2], red[0], red[1], red[2]};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const Lab here = cielab(c);
    double best = 1e9;
    for (int k = 0; k <= 2048; k++) {
        // Points between bytes rounded to bytes: the painter's blends are bytes too.
        uint8_t p[3];
        for (int i = 0; i < 3; i++) p[i] = uint8_t(std::lround(red[i] + (255.0 - red[i]) * k / 2048.0));
        best = std::min(best, delta_e(here, cielab(p)));
    }
    return known[key] = best;
}

double to_greys(const uint8_t *c)
{
    const Lab here = cielab(c);
    const double off = std::max({0.0, -here.l, here.l - 100});
    return std::hypot(off, here.a, here.b);
}

// A 250 x 122 picture, each pixel `ink` over `paper` by the share of its 4 x 4 samples that
// `inside` says are inked, blended in sRGB values.
epd_image::Rgba painted(std::array<uint8_t, 3> paper, std::array<uint8_t, 3> ink,
                        const std::function<bool(double, double)> &inside)
{
    epd_image::Rgba p(250, 122);
    for (uint32_t y = 0; y < 122; y++) {
        for (uint32_t x = 0; x < 250; x++) {
            int covered = 0;
            for (int sy = 0; sy < 4; sy++) {
                for (int sx = 0; sx < 4; sx++) covered += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            }
            uint8_t *q = p.at(x, y);
            for (int c = 0; c < 3; c++) q[c] = uint8_t(std::lround(paper[c] + (ink[c] - paper[c]) * covered / 16.0));
            q[3] = 255;
        }
    }
    return p;
}

// The picture with a photo-like border of grain (mid-tone greens and blues, far from red,
// white and the greys) around its middle, which makes the converter dither it.
epd_image::Rgba in_grain(epd_image::Rgba p)
{
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (uint32_t y = 0; y < p.height; y++) {
        for (uint32_t x = 0; x < p.width; x++) {
            const bool middle = x >= 40 && x < 210 && y >= 15 && y < 107;
            if (middle) continue;
            uint8_t *q = p.at(x, y);
            q[0] = uint8_t(next() % 8 * 8);  // in steps of 8: grain, not a colour each
            q[1] = uint8_t(60 + next() % 16 * 8);
            q[2] = uint8_t(60 + next() % 16 * 8);
        }
    }
    return p;
}

// Letter-like strokes: slanted bars, rings and dots of a few pixels' width.
bool strokes(double x, double y)
{
    const double cx = std::fmod(x, 25.0), row = y < 61 ? 30 : 91;
    const double slant = std::fabs(cx - 6 - (y - row) * 0.3) < 1.6;
    const double ring = std::fabs(std::hypot(cx - 17, y - row) - 5) < 1.2;
    return std::fabs(y - row) < 12 && (slant || ring);
}

TEST(InkMixes, RedAndWhiteEdgesAreNeverBlack)
{
    const std::array<uint8_t, 3> white{255, 255, 255};
    struct Case {
        std::string what;
        epd_image::Rgba picture;
        std::array<uint8_t, 3> red;
        epd_convert::Dither dithered;  // as the converter chooses it
    };
    const std::array<uint8_t, 3> panel_red{200, 0, 0}, pure_red{255, 0, 0};
    const Case drawn[] = {
        {"white text on the panel's red", painted(panel_red, white, strokes), panel_red, epd_convert::Dither::None},
        {"white text on pure red", painted(pure_red, white, strokes), pure_red, epd_convert::Dither::None},
        {"a red logo with soft edges",
         painted(white, pure_red,
                 [](double x, double y) {
                     // A disc whose edge fades over 3 pixels: the share inked falls with the
                     // distance past its rim, as a blurred edge's does.
                     const double past = std::hypot(x - 125, y - 61) - 40;
                     return past < 0 || (past < 3 && std::fmod(x * 7.3 + y * 3.1, 3.0) > past);
                 }),
         pure_red, epd_convert::Dither::None},
    };
    std::vector<Case> cases(std::begin(drawn), std::end(drawn));
    for (const Case &c : drawn) {  // and each inside a photo, which is dithered
        cases.push_back({c.what + ", inside grain", in_grain(c.picture), c.red, epd_convert::Dither::Diffusion});
    }
    for (const Case &c : cases) {
        epd_convert::Notes notes;
        const epd_convert::Picture got = epd_convert::separate(c.picture, {}, &notes);
        ASSERT_EQ(notes.dither, c.dithered) << c.what;
        size_t edges = 0, black = 0, red = 0;
        for (uint32_t y = 0; y < 122; y++) {
            for (uint32_t x = 0; x < 250; x++) {
                const uint8_t *px = c.picture.at(x, y);
                if (to_red_white(px, c.red.data()) > 10) continue;
                const bool pure = (px[0] == 255 && px[1] == 255) || (px[0] == c.red[0] && px[1] == 0);
                edges += !pure;
                black += !pure && got.at(x, y) == Colour::Black;
                red += got.at(x, y) == Colour::Red;
            }
        }
        EXPECT_GT(edges, 300u) << c.what;  // the picture has the edges it is meant to
        EXPECT_GT(red, 1000u) << c.what;
        EXPECT_LE(black * 1000, edges * 5) << c.what << ": " << black << " of " << edges << " edge pixels black";
    }
}

// The committed cells a dithered picture reads, every one of the 64 x 64 x 64, against the
// tests' reference worked at each cell's middle. Read through a colour that walks the cell's
// corners and inside, so that a cell read at the wrong place shows too.
TEST(InkMixes, EveryCommittedCellIsTheReferences)
{
    size_t mixes = 0;
    for (int r = 0; r < 64; r++) {
        for (int g = 0; g < 64; g++) {
            for (int b = 0; b < 64; b++) {
                const uint8_t middle[3] = {uint8_t(r * 4 + 2), uint8_t(g * 4 + 2), uint8_t(b * 4 + 2)};
                const bool want = epd_conversion_reference::mix_of(middle) == epd_conversion_reference::Mix::RedWhite;
                const int at = (r + 3 * g + 7 * b) % 4;  // 0 to 3 inside the cell
                const epd_image::Rgb read{uint8_t(r * 4 + at), uint8_t(g * 4 + (at + 1) % 4), uint8_t(b * 4 + (3 - at))};
                ASSERT_EQ(epd_convert::InkMixes::red_white_cell(read), want) << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
                mixes += want;
            }
        }
    }
    EXPECT_GT(mixes, 1000u);  // the segments' reach, not an empty table
}

// The dithering leaves the greys' check to the rule of any colour: no colour the strong rule
// lets take red lies within reach of the greys.
TEST(InkMixes, StrongRedsAreNoGreys)
{
    size_t weighed = 0;
    for (int r = 0; r < 256; r++) {
        for (int g = 0; g < 256; g++) {
            for (int b = 0; b < 256; b++) {
                if (epd_convert::red_weight(uint8_t(r), uint8_t(g), uint8_t(b), epd_convert::RedRule::Strong) <= 0) continue;
                weighed++;
                const uint8_t c[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                ASSERT_GT(to_greys(c), 10) << r << " " << g << " " << b;
            }
        }
    }
    EXPECT_GT(weighed, 100000u);
}

TEST(InkMixes, AGreyRampKeepsItsStepsInOrderWithNoRed)
{
    epd_image::Rgba ramp(250, 122);
    for (uint32_t y = 0; y < 122; y++) {
        for (uint32_t x = 0; x < 250; x++) {
            uint8_t *q = ramp.at(x, y);
            q[0] = q[1] = q[2] = uint8_t(x / 25 * 255 / 9);  // ten steps, black to white
            q[3] = 255;
        }
    }
    const epd_convert::Picture got = epd_convert::separate(ramp, {});
    double last = 2.0;
    for (int step = 0; step < 10; step++) {
        size_t black = 0, red = 0;
        for (int y = 0; y < 122; y++) {
            for (int x = step * 25; x < step * 25 + 25; x++) {
                black += got.at(x, y) == Colour::Black;
                red += got.at(x, y) == Colour::Red;
                ASSERT_LE(to_greys(ramp.at(uint32_t(x), uint32_t(y))), 10);
            }
        }
        EXPECT_EQ(red, 0u) << "step " << step;
        const double share = double(black) / (25 * 122);
        EXPECT_LE(share, last) << "step " << step;
        last = share;
    }
    EXPECT_EQ(last, 0.0);  // white stays white
}

// Greys with a tinge of colour, each within reach of the greys and not of the red-white
// segment, dithered by every rule that lets colours take red: never red, though the rule of
// any colour weighs a tinge from a chroma of 8.
TEST(InkMixes, TingedGreysAreNeverRed)
{
    epd_image::Rgba tinged(250, 122);
    uint32_t seed = 99;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    size_t greys = 0;
    for (uint32_t y = 0; y < 122; y++) {
        for (uint32_t x = 0; x < 250; x++) {
            uint8_t *q = tinged.at(x, y);
            const int v = int(x / 2 * 2), tinge = int(next() % 5 * 3);  // warm, pinkish and cold tinges
            const int r = v + (y % 3 == 2 ? 0 : tinge), b = v + (y % 3 == 2 ? tinge : 0);
            q[0] = uint8_t(std::min(r, 255)), q[1] = uint8_t(v), q[2] = uint8_t(std::min(b, 255)), q[3] = 255;
            const uint8_t panel_red[3] = {200, 0, 0}, pure_red[3] = {255, 0, 0};
            const bool grey = to_greys(q) <= 10 && to_red_white(q, panel_red) > 10 && to_red_white(q, pure_red) > 10;
            if (!grey) q[0] = q[1] = q[2] = uint8_t(v);  // only what the greys' rule is for
            greys += grey && q[0] != q[2];
        }
    }
    ASSERT_GT(greys, 15000u);
    for (const epd_convert::RedRule rule : {epd_convert::RedRule::Strong, epd_convert::RedRule::Any}) {
        for (const epd_convert::Dither dither : {epd_convert::Dither::Diffusion, epd_convert::Dither::Ordered}) {
            epd_convert::Options options;
            options.red = rule;
            options.dither = dither;
            const epd_convert::Picture got = epd_convert::separate(tinged, options);
            size_t red = 0;
            for (const Colour c : got.pixels) red += c == Colour::Red;
            EXPECT_EQ(red, 0u) << "rule " << int(rule) << ", dither " << int(dither);
        }
    }
}

}  // namespace
