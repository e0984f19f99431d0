// Loaded fonts against Pillow: lines drawn on the panel's canvas must ink exactly the pixels
// Pillow's ImageDraw.text inks in a mode "1" image with the same font, size and anchor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epd_core.h"
#include "support/pillow_text.h"

namespace {

struct Line {
    const char *name;
    const char *font;
    int size;
    int x, y;
    const char *text;
};

// German, Greek and Cyrillic with dashes, quotes and signs; right-to-left and complex
// scripts; kerning; a bitmap font; lines cut by the canvas's edges.
const Line kLines[] = {
    {"german", "DejaVuSans.ttf", 17, 2, 2, "Grüße aus Köln – 12 °C, leicht bewölkt"},
    {"signs", "DejaVuSans.ttf", 17, 0, 40, "€ 3,50 — „Zitat“ ±0,5 ‰ № 5"},
    {"greek", "DejaVuSerif.ttf", 20, 3, 10, "Καλημέρα κόσμε – 25 °C"},
    {"cyrillic", "NotoSans-Regular.ttf", 19, 1, 60, "Привет, мир! Погода: −3 °C"},
    {"small", "DejaVuSans.ttf", 10, 0, 0, "Kleine Schrift: 0123456789 äöü ÄÖÜ ß €"},
    {"large", "DejaVuSans-Bold.ttf", 60, 4, 20, "12:45"},
    {"kerning", "NotoSans-Regular.ttf", 30, 0, 30, "AVATAR Wa To Ty"},
    {"ligatures", "NotoSans-Regular.ttf", 28, 0, 30, "office flow fit"},
    {"arabic", "NotoSansArabic-Regular.ttf", 24, 10, 30, "مرحبا بالعالم ١٢٣"},
    {"naskh", "NotoNaskhArabic-Regular.ttf", 22, 5, 20, "السلام عليكم"},
    {"hebrew", "NotoSansHebrew-Regular.ttf", 22, 5, 30, "שלום עולם 2024"},
    {"bidi", "NotoSansArabic-Regular.ttf", 20, 0, 40, "abc مرحبا def"},
    {"devanagari", "NotoSansDevanagari-Regular.ttf", 24, 4, 30, "नमस्ते दुनिया क्षत्रिय"},
    {"mono", "DejaVuSansMono.ttf", 13, 0, 100, "fixed: {x} [y] |z| 0O1lI"},
    {"bitmap", "6x13.pcf.gz", 13, 2, 50, "Terminal 6x13 ÄÖÜ αβγ"},
    {"off-left-top", "DejaVuSans.ttf", 24, -7, -9, "Jaguar gyp"},
    {"off-right-bottom", "DejaVuSans.ttf", 24, 200, 110, "Overhang"},
};

std::vector<uint8_t> inked(const EpdCanvas *canvas)
{
    std::vector<uint8_t> ink;
    for (int y = 0; y < epd_canvas_height(canvas); y++)
        for (int x = 0; x < epd_canvas_width(canvas); x++)
            ink.push_back(epd_canvas_get(canvas, x, y) == EPD_BLACK);
    return ink;
}

// How many pixels differ, and the first of them as "(x, y) ours/Pillow's".
std::string difference(const std::vector<uint8_t> &ours, const std::vector<uint8_t> &pillow, int width)
{
    size_t count = 0, first = 0;
    for (size_t i = 0; i < ours.size() && i < pillow.size(); i++) {
        if (ours[i] != pillow[i]) {
            if (count++ == 0) first = i;
        }
    }
    if (count == 0 && ours.size() == pillow.size()) return "";
    return std::to_string(count) + " pixels differ, first at (" + std::to_string(first % width) +
           ", " + std::to_string(first / width) + "): ours " + std::to_string(ours[first]) +
           ", Pillow's " + std::to_string(pillow[first]);
}

TEST(LoadedFontPillow, LinesInkWhatPillowInks)
{
    std::vector<PillowImage> images;
    for (const Line &l : kLines) {
        images.push_back({l.name, 250, 122, {{font_file(l.font), l.size, double(l.x), double(l.y), l.text}}});
    }
    std::string error;
    const auto pillow = pillow_draw(images, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (const Line &l : kLines) {
        SCOPED_TRACE(l.name);
        EpdFont *font = nullptr;
        ASSERT_EQ(epd_font_load(font_file(l.font).c_str(), l.size, &font), EPD_OK) << font_file(l.font);
        EpdCanvas *canvas = nullptr;
        ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), EPD_OK);
        EXPECT_EQ(epd_canvas_text(canvas, l.x, l.y, l.text, -1, font, EPD_BLACK, EPD_NONE), EPD_OK);
        EXPECT_EQ(difference(inked(canvas), pillow.at(l.name), 250), "");
        epd_canvas_free(canvas);
        epd_font_free(font);
    }
}

}  // namespace
