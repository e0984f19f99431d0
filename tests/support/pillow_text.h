// Text drawn by Pillow, the reference for the library's loaded fonts: images of mode "1"
// with lines drawn by ImageDraw.text (libraqm layout), made by tests/text/pillow_text.py.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PillowLine {
    std::string font;  // a font file
    int size;          // pixels
    double x, y;       // the "la" anchor
    std::string text;  // UTF-8
    // When set: drawn on the baseline of this font at base_size drawn at (x, y) instead.
    std::string base_font = "";
    int base_size = 0;
};

struct PillowImage {
    std::string name;
    int width, height;
    std::vector<PillowLine> lines;
};

// The inked pixels of each image by name, row by row (1: black). Empty with a reason in
// `error` when Pillow could not draw them.
std::map<std::string, std::vector<uint8_t>> pillow_draw(const std::vector<PillowImage> &images,
                                                        std::string *error);

// Pillow's advance of a text (FreeTypeFont.getlength), or a negative value with a reason in
// `error`.
double pillow_length(const std::string &font, int size, const std::string &text, std::string *error);

// The Debian font files the comparisons use; a test fails naming the package when one is
// missing.
std::string font_file(const std::string &name);
