// What the three inks make of pictures a person knows: greys never turn red, in any rule or
// reduction; skin, wood and orange stay black and white while a strong red stays red; a page
// of grey text stays text; a result that lost its picture's ink says which option keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.h"
#include "epd_core.h"

namespace {

using epd_convert::Colour;
using epd_convert::Dither;
using epd_convert::RedRule;

struct Rgb {
    uint8_t r, g, b;
};

void put(epd_image::Rgba &p, uint32_t x, uint32_t y, Rgb c)
{
    uint8_t *q = p.at(x, y);
    q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = 255;
}

// Every way the converter has of reducing colours, by name.
struct Reduction {
    const char *name;
    epd_convert::Options options;
};

std::vector<Reduction> reductions()
{
    std::vector<Reduction> out;
    const std::pair<const char *, Dither> dithers[] = {
        {"auto", Dither::Auto}, {"fs", Dither::Diffusion}, {"ordered", Dither::Ordered}, {"none", Dither::None}};
    const std::pair<const char *, RedRule> rules[] = {
        {"strong", RedRule::Strong}, {"any", RedRule::Any}, {"none", RedRule::None}};
    for (const auto &d : dithers) {
        for (const auto &r : rules) {
            epd_convert::Options o;
            o.dither = d.second;
            o.red = r.second;
            out.push_back({nullptr, o});
            out.back().name = nullptr;
            static std::vector<std::string> names;
            names.push_back(std::string("--dither ") + d.first + " --red " + r.first);
            out.back().name = names.back().c_str();
        }
        (void)d;
    }
    for (const auto &r : rules) {
        epd_convert::Options o;
        o.separation = epd_convert::Separation::Threshold;
        o.red = r.second;
        static std::vector<std::string> names;
        names.push_back(std::string("--threshold --red ") + r.first);
        out.push_back({names.back().c_str(), o});
    }
    return out;
}

int count(const epd_convert::Picture &p, Colour c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0) x1 = p.width;
    if (y1 < 0) y1 = p.height;
    int n = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) n += p.at(x, y) == c;
    }
    return n;
}

// Greys of every level: across, down, in steps, and a light page with grey lines of text.
std::vector<std::pair<const char *, epd_image::Rgba>> grey_pictures()
{
    epd_image::Rgba across(256, 100), down(250, 256), steps(250, 122), page(500, 244);
    for (uint32_t y = 0; y < 100; y++) {
        for (uint32_t x = 0; x < 256; x++) put(across, x, y, {uint8_t(x), uint8_t(x), uint8_t(x)});
    }
    for (uint32_t y = 0; y < 256; y++) {
        for (uint32_t x = 0; x < 250; x++) put(down, x, y, {uint8_t(y), uint8_t(y), uint8_t(y)});
    }
    for (uint32_t y = 0; y < 122; y++) {
        for (uint32_t x = 0; x < 250; x++) {
            const uint8_t v = uint8_t(x / 25 * 28);
            put(steps, x, y, {v, v, v});
        }
    }
    for (uint32_t y = 0; y < 244; y++) {
        for (uint32_t x = 0; x < 500; x++) {
            const bool line = y % 24 < 12 && (x / 7) % 5 != 4 && x % 7 < 5 && (x + y) % 3 != 0;
            const uint8_t v = line ? uint8_t(90 + y / 2) : 250;
            put(page, x, y, {v, v, v});
        }
    }
    return {{"ramp across", across}, {"ramp down", down}, {"ten steps", steps}, {"page of grey", page}};
}

TEST(ThreeInks, NoGreyEverTurnsRed)
{
    for (const auto &[what, picture] : grey_pictures()) {
        for (const Reduction &r : reductions()) {
            for (epd_convert::Fit fit : {epd_convert::Fit::Letterbox, epd_convert::Fit::Crop}) {
                epd_convert::Options o = r.options;
                o.fit = fit;
                const epd_convert::Picture shown = epd_convert::separate(picture, o);
                EXPECT_EQ(count(shown, Colour::Red), 0) << what << ", " << r.name;
                // And the ramps, from black to white, show both.
                if (std::string(what) == "page of grey") continue;
                EXPECT_GT(count(shown, Colour::Black), 0) << what << ", " << r.name;
                EXPECT_GT(count(shown, Colour::White), 0) << what << ", " << r.name;
            }
        }
    }
}

// Light to dark skin, woods and oranges in bands on the left 150 columns, and three strong
// reds on the right.
epd_image::Rgba skin_wood_and_red()
{
    const Rgb tones[] = {
        {255, 224, 196}, {241, 194, 125}, {224, 172, 105}, {198, 134, 66}, {141, 85, 36}, {92, 51, 23},  // skin
        {232, 190, 172},
        {197, 140, 133},
        {176, 112, 96},  // pinkish skin
        {222, 184, 135},
        {193, 154, 107},
        {150, 111, 51},
        {133, 94, 66},
        {101, 67, 33},
        {160, 82, 45},  // wood
        {255, 165, 0},
        {255, 140, 0},
        {255, 127, 80},
        {255, 79, 0},  // orange
    };
    const Rgb reds[] = {{220, 30, 40}, {200, 0, 0}, {178, 34, 52}};
    const uint32_t n = sizeof tones / sizeof tones[0];
    epd_image::Rgba p(250, 122);
    for (uint32_t y = 0; y < 122; y++) {
        for (uint32_t x = 0; x < 250; x++) {
            // Each tone a band of rows, lightened and darkened a little along it, as in a photo.
            if (x < 150) {
                const Rgb t = tones[y * n / 122];
                const int shade = int(x % 50) - 25;
                auto c = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + shade, 0, 255)); };
                put(p, x, y, {c(t.r), c(t.g), c(t.b)});
            } else {
                put(p, x, y, reds[y * 3 / 122]);
            }
        }
    }
    return p;
}

TEST(ThreeInks, SkinWoodAndOrangeStayFreeOfRedWhileAStrongRedStaysRed)
{
    const epd_image::Rgba picture = skin_wood_and_red();
    for (const Reduction &r : reductions()) {
        if (r.options.red != RedRule::Strong) continue;
        const epd_convert::Picture shown = epd_convert::separate(picture, r.options);
        // The ordered matrix places a dot by its position alone: where the rule grants a
        // shaded skin a sliver of red (a weight of a few hundredths), one position in
        // thousands may take it.
        const int stray = r.options.dither == Dither::Ordered ? 150 * 122 / 2000 : 0;
        EXPECT_LE(count(shown, Colour::Red, 0, 0, 150, 122), stray) << r.name;
        EXPECT_GT(count(shown, Colour::Red, 152, 0, 250, 122), 98 * 122 * 6 / 10) << r.name;
    }
    // The default is the strong rule; the old one put red into the tones.
    const epd_convert::Picture by_default = epd_convert::separate(picture, {});
    EXPECT_EQ(count(by_default, Colour::Red, 0, 0, 150, 122), 0);
    epd_convert::Options any;
    any.red = RedRule::Any;
    EXPECT_GT(count(epd_convert::separate(picture, any), Colour::Red, 0, 0, 150, 122), 1000);
}

// Text in the core's own font, black on a white canvas, as a picture of `grey` ink: twice the
// panel's size, so that its strokes come out lighter still once scaled to the panel.
struct Page {
    epd_image::Rgba picture;
    std::vector<bool> text;  // at the panel's size: a pixel some stroke of the text touches
};

Page page_of_text(uint8_t grey)
{
    EpdCanvas *canvas = nullptr;
    EXPECT_EQ(epd_canvas_new(500, 244, EPD_PORTRAIT, &canvas), EPD_OK);
    const char *lines[] = {"Room   Mon  Tue  Wed", "A-101  9:00 -    14:30", "B-202  -    8:15 -",
                           "C-303  11:00 10:00 9:45", "Notes: grey text, light page"};
    for (int i = 0; i < 5; i++) {
        epd_canvas_text(canvas, 10, 10 + i * 46, lines[i], -1, epd_font(24), EPD_BLACK, EPD_NONE);
    }
    Page page{epd_image::Rgba(500, 244), std::vector<bool>(250 * 122, false)};
    for (uint32_t y = 0; y < 244; y++) {
        for (uint32_t x = 0; x < 500; x++) {
            const bool ink = epd_canvas_get(canvas, int32_t(x), int32_t(y)) == EPD_BLACK;
            put(page.picture, x, y, ink ? Rgb{grey, grey, grey} : Rgb{255, 255, 255});
            if (ink) page.text[(y / 2) * 250 + x / 2] = true;
        }
    }
    epd_canvas_free(canvas);
    return page;
}

TEST(ThreeInks, APageOfGreyTextStaysText)
{
    for (uint8_t grey : {0, 100, 160, 200, 220}) {
        SCOPED_TRACE("ink of grey " + std::to_string(grey));
        const Page page = page_of_text(grey);
        epd_convert::Notes notes;
        const epd_convert::Picture shown = epd_convert::separate(page.picture, {}, &notes);
        int text = 0, kept = 0, stray = 0;
        for (int y = 0; y < 122; y++) {
            for (int x = 0; x < 250; x++) {
                const bool is_text = page.text[size_t(y) * 250 + x];
                const bool inked = shown.at(x, y) != Colour::White;
                text += is_text;
                kept += is_text && inked;
                stray += !is_text && inked;
            }
        }
        EXPECT_EQ(count(shown, Colour::Red), 0);
        EXPECT_GT(kept, text * 6 / 10) << "the text is kept";
        EXPECT_LT(stray, kept / 20) << "and nothing else is inked";
        EXPECT_EQ(notes.warning, "");
    }
}

TEST(ThreeInks, AResultWithAlmostNoInkNamesTheOptionThatKeepsIt)
{
    const Page page = page_of_text(200);
    epd_convert::Options fixed;
    fixed.dither = Dither::None;  // black below the middle: light grey text goes
    epd_convert::Notes notes;
    const epd_convert::Picture lost = epd_convert::separate(page.picture, fixed, &notes);
    ASSERT_LT(count(lost, Colour::Black), 30);
    const size_t at = notes.warning.find("--threshold=");
    ASSERT_NE(at, std::string::npos) << notes.warning;
    EXPECT_NE(notes.warning.find("--dither fs"), std::string::npos) << notes.warning;
    // The threshold it names keeps the text.
    epd_convert::Options advised;
    advised.separation = epd_convert::Separation::Threshold;
    advised.luminance_threshold = std::stoi(notes.warning.substr(at + 12));
    epd_convert::Notes again;
    EXPECT_GT(count(epd_convert::separate(page.picture, advised, &again), Colour::Black), 500);
    EXPECT_EQ(again.warning, "");
    // A white picture has no ink to lose: no warning.
    epd_image::Rgba white(250, 122);
    epd_convert::separate(white, fixed, &notes);
    EXPECT_EQ(notes.warning, "");
}

}  // namespace
