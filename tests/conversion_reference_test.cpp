// The converter's scaling and colour reduction against the plain per-pixel definition
// (support/conversion_reference.h): pictures that are scaled up, down and not at all, with
// and without transparency, photo-like and drawn in the panel's colours, in every fit, size,
// turn, separation, dither and red rule, toned and not, compared pixel for pixel and plane
// for plane in both layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "convert.h"
#include "support/conversion_reference.h"

namespace {

using epd_convert::Dither;
using epd_convert::Fit;
using epd_convert::RedRule;
using epd_convert::Separation;

// A smooth scene with grain (a photo), or the panel's three colours in blocks with a few
// stray pixels (a drawing, which Auto leaves undithered); `alpha` adds transparency.
epd_image::Rgba picture(uint32_t w, uint32_t h, bool drawn, bool alpha, std::mt19937 &random)
{
    epd_image::Rgba p(w, h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t *q = p.at(x, y);
            const int grain = int(random() % 41) - 20;
            if (drawn) {
                static const uint8_t inks[3][3] = {{255, 255, 255}, {0, 0, 0}, {200, 0, 0}};
                const uint8_t *ink = inks[(x / 5 + y / 3) % 3];
                for (int c = 0; c < 3; c++) q[c] = random() % 50 ? ink[c] : uint8_t(random());
            } else {
                q[0] = uint8_t(std::clamp(int(x * 255 / w) + grain, 0, 255));
                q[1] = uint8_t(std::clamp(int(y * 255 / h) + grain, 0, 255));
                q[2] = uint8_t(std::clamp(int((x + 2 * y) % 97) * 2 + grain, 0, 255));
            }
            q[3] = alpha ? uint8_t(random() % 3 ? 255 : random()) : 255;
        }
    }
    return p;
}

struct Source {
    const char *what;
    uint32_t width, height;
    bool drawn, alpha;
};

TEST(ConversionReference, EveryOptionGivesThePlanesOfThePlainDefinition)
{
    const Source sources[] = {
        {"one pixel", 1, 1, false, false},
        {"small photo scaled up", 24, 16, false, true},
        {"thin and tall", 3, 200, false, false},
        {"the panel's size", 250, 122, false, true},
        {"larger photo scaled down unevenly", 397, 301, false, true},
        {"drawing", 120, 90, true, false},
        {"drawing with transparency", 61, 250, true, true},
    };
    std::mt19937 random(15);
    struct Size {
        bool portrait;
        int width, height;
    };
    const Size sizes[] = {{false, 0, 0}, {true, 0, 0}, {false, 37, 53}};
    epd_convert::Tone toned;
    toned.gamma = 1.4, toned.brightness = 0.9, toned.contrast = 1.3, toned.saturation = 1.5, toned.sharpness = 2;
    const epd_convert::Tone tones[] = {{}, toned};
    int count = 0;
    for (const Source &s : sources) {
        const epd_image::Rgba source = picture(s.width, s.height, s.drawn, s.alpha, random);
        for (Fit fit : {Fit::Letterbox, Fit::Crop}) {
            for (const Size &size : sizes) {
                for (int rotate : {0, 90, 180, 270}) {
                    for (Separation separation : {Separation::Nearest, Separation::Threshold}) {
                        for (Dither dither : {Dither::Auto, Dither::Diffusion, Dither::Ordered, Dither::None}) {
                            if (separation == Separation::Threshold && dither != Dither::Auto) continue;
                            // The red rules and tones in turn, so that each meets every other
                            // option somewhere without the whole product.
                            const RedRule rules[] = {RedRule::Strong, RedRule::Any, RedRule::None};
                            const RedRule red = rules[count % 3];
                            epd_convert::Options o;
                            o.fit = fit;
                            o.portrait = size.portrait;
                            o.width = size.width;
                            o.height = size.height;
                            o.rotate = rotate;
                            o.separation = separation;
                            o.dither = dither;
                            o.red = red;
                            o.tone = tones[(count++ / 3) % 2];
                            std::ostringstream what;
                            what << s.what << ": fit " << int(fit) << " size " << size.portrait << " "
                                 << size.width << "x" << size.height << " rotate " << rotate
                                 << " separation " << int(separation) << " dither " << int(dither) << " red "
                                 << int(red) << " toned " << !o.tone.neutral();
                            SCOPED_TRACE(what.str());
                            const epd_image::Picture expected = epd_conversion_reference::separate(source, o);
                            const epd_image::Picture got = epd_convert::separate(source, o);
                            ASSERT_EQ(got.width, expected.width);
                            ASSERT_EQ(got.height, expected.height);
                            ASSERT_EQ(got.pixels, expected.pixels);
                            const epd_convert::RowPlanes rows = epd_convert::pack_rows(got);
                            const epd_convert::RowPlanes want_rows = epd_conversion_reference::pack_rows(expected);
                            ASSERT_EQ(rows.bw, want_rows.bw);
                            ASSERT_EQ(rows.red, want_rows.red);
                            if (size.width) continue;  // the column layout is the panel's only
                            const epd_convert::Planes planes = epd_convert::convert(source, o);
                            const epd_convert::Planes want = epd_conversion_reference::pack(expected);
                            ASSERT_EQ(planes.bw, want.bw);
                            ASSERT_EQ(planes.red, want.red);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
