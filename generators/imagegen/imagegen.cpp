// imagegen: draws the panel's pictures and digit cells and writes them as assets/images.cpp.
//
//   imagegen [options] OUTPUT.cpp     (imagegen --help lists the options)
//
// Exit status: 0 done, 1 failure (mismatch, I/O), 2 usage, 77 the font file is missing (so a
// test can be skipped on a machine without fonts-dejavu-core).

#include <getopt.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert.h"
#include "png_file.h"

namespace {

using epd_convert::Colour;
using epd_convert::Picture;

const char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Failure : std::runtime_error {
    int status;
    Failure(const std::string &what, int status_ = 1) : std::runtime_error(what), status(status_) {}
};

Picture blank(int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * height, Colour::White);
    return p;
}

void set(Picture &p, int x, int y, Colour c)
{
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) {
        p.pixels[size_t(y) * p.width + x] = c;
    }
}

Colour get(const Picture &p, int x, int y)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
        return Colour::White;
    }
    return p.at(x, y);
}

// ---- Shapes: a pixel belongs to a shape when its centre does. ----

using Shape = std::function<bool(double, double)>;

void fill(Picture &p, const Shape &inside, Colour c)
{
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            if (inside(x + 0.5, y + 0.5)) {
                set(p, x, y, c);
            }
        }
    }
}

Shape ellipse(double cx, double cy, double rx, double ry)
{
    return [=](double x, double y) {
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

Shape circle(double cx, double cy, double r) { return ellipse(cx, cy, r, r); }

// A stroke of width w between two points, with round ends.
Shape segment(double x0, double y0, double x1, double y1, double w)
{
    return [=](double x, double y) {
        const double vx = x1 - x0;
        const double vy = y1 - y0;
        const double len2 = vx * vx + vy * vy;
        double t = len2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = x - (x0 + t * vx);
        const double dy = y - (y0 + t * vy);
        return dx * dx + dy * dy <= w * w / 4.0;
    };
}

Shape polygon(std::vector<std::pair<double, double>> pts)
{
    return [pts](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                in = !in;
            }
        }
        return in;
    };
}

// Pixels [left, right) x [top, bottom), corners rounded with radius r.
Shape rounded_rect(double left, double top, double right, double bottom, double r)
{
    return [=](double x, double y) {
        if (x < left || x >= right || y < top || y >= bottom) {
            return false;
        }
        const double cx = std::clamp(x, left + r, right - r);
        const double cy = std::clamp(y, top + r, bottom - r);
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy <= r * r;
    };
}

Shape grown(const Shape &s, double by)
{
    // Sampled on a small ring: enough for the halos that keep touching shapes apart.
    return [s, by](double x, double y) {
        if (s(x, y)) {
            return true;
        }
        for (int k = 0; k < 16; k++) {
            const double a = k * M_PI / 8.0;
            if (s(x + by * std::cos(a), y + by * std::sin(a))) {
                return true;
            }
        }
        return false;
    };
}

// ---- Text ----

class Font {
public:
    explicit Font(const std::string &path)
    {
        if (FT_Init_FreeType(&library_) != 0) {
            throw Failure("cannot start FreeType");
        }
        if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
            FT_Done_FreeType(library_);
            throw Failure("cannot load the font " + path);
        }
    }
    ~Font()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    struct Glyph {
        int left;  // ink's left edge relative to the pen
        int top;   // ink's top edge relative to the baseline (negative above it)
        int width;
        int height;
        std::vector<bool> ink;
        int advance;
    };

    // Renders one character at a pixel size of `w` across and `h` up, with the strokes
    // thickened by `embolden` pixels.
    Glyph glyph(char c, int w, int h, double embolden = 0.0)
    {
        if (FT_Set_Pixel_Sizes(face_, FT_UInt(w), FT_UInt(h)) != 0 ||
            FT_Load_Char(face_, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_NO_BITMAP) != 0) {
            throw Failure(std::string("cannot load the glyph '") + c + "'");
        }
        FT_GlyphSlot slot = face_->glyph;
        if (embolden > 0.0) {
            FT_Outline_Embolden(&slot->outline, FT_Pos(std::lround(embolden * 64.0)));
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            throw Failure(std::string("cannot render the glyph '") + c + "'");
        }
        const FT_Bitmap &bm = slot->bitmap;
        Glyph g;
        g.left = slot->bitmap_left;
        g.top = -slot->bitmap_top;
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.advance = int(std::lround(slot->advance.x / 64.0 + embolden));
        g.ink.resize(size_t(g.width) * g.height);
        for (int y = 0; y < g.height; y++) {
            for (int x = 0; x < g.width; x++) {
                g.ink[size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x] >= 128;
            }
        }
        return g;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A line of text: each character's colour from `colour_of(index)`, centred on `cx` (ink
// extent), sitting on `baseline`. Returns the ink's left and right edge.
std::pair<int, int> draw_text(Picture &p, Font &font, const std::string &text, int size,
                              int cx, int baseline, const std::function<Colour(size_t)> &colour_of,
                              int spacing = 0)
{
    std::vector<Font::Glyph> glyphs;
    std::vector<int> pens;
    int pen = 0;
    int ink_left = 1 << 20;
    int ink_right = -(1 << 20);
    for (char c : text) {
        glyphs.push_back(font.glyph(c, size, size));
        const Font::Glyph &g = glyphs.back();
        pens.push_back(pen);
        if (g.width > 0) {
            ink_left = std::min(ink_left, pen + g.left);
            ink_right = std::max(ink_right, pen + g.left + g.width);
        }
        pen += g.advance + spacing;
    }
    const int origin = cx - (ink_left + ink_right) / 2;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Font::Glyph &g = glyphs[i];
        const Colour c = colour_of(i);
        for (int y = 0; y < g.height; y++) {
            for (int x = 0; x < g.width; x++) {
                if (g.ink[size_t(y) * g.width + x]) {
                    set(p, origin + pens[i] + g.left + x, baseline + g.top + y, c);
                }
            }
        }
    }
    return {origin + ink_left, origin + ink_right};
}

std::function<Colour(size_t)> all(Colour c)
{
    return [c](size_t) { return c; };
}

// ---- The pictures (250 x 122, as the landscape view shows them) ----

// A cat's head rising from the bottom edge. `fur` is black or red; the face is drawn so it
// reads on either.
void draw_cat(Picture &p, double cx, Colour fur, bool look_right)
{
    const double bottom = p.height;
    const Colour face = fur == Colour::Black ? Colour::White : Colour::Black;
    const Shape head = ellipse(cx, bottom + 2, 33, 36);
    const Shape ear_l = polygon({{cx - 31, bottom - 14}, {cx - 27, bottom - 52}, {cx - 6, bottom - 32}});
    const Shape ear_r = polygon({{cx + 31, bottom - 14}, {cx + 27, bottom - 52}, {cx + 6, bottom - 32}});
    fill(p, head, fur);
    fill(p, ear_l, fur);
    fill(p, ear_r, fur);
    // Inner ears.
    fill(p, polygon({{cx - 25, bottom - 26}, {cx - 24, bottom - 44}, {cx - 13, bottom - 32}}), Colour::White);
    fill(p, polygon({{cx + 25, bottom - 26}, {cx + 24, bottom - 44}, {cx + 13, bottom - 32}}), Colour::White);
    // Eyes: white almonds with slit pupils looking to one side.
    const double look = look_right ? 2.5 : -2.5;
    for (double ex : {cx - 13.0, cx + 13.0}) {
        fill(p, ellipse(ex, bottom - 19, 7.5, 6), Colour::White);
        if (fur != Colour::Black) {
            // On red fur the eye needs an outline to stand out.
            fill(
                p, [&](double x, double y) {
                    return ellipse(ex, bottom - 19, 8.8, 7.2)(x, y) && !ellipse(ex, bottom - 19, 7.5, 6)(x, y);
                },
                Colour::Black);
        }
        fill(p, ellipse(ex + look, bottom - 19, 2.2, 5), Colour::Black);
        fill(p, circle(ex + look - 1.5, bottom - 21.5, 1.0), Colour::White);
    }
    // Nose and mouth.
    const Colour nose = fur == Colour::Black ? Colour::Red : Colour::Black;
    fill(p, polygon({{cx - 4, bottom - 10}, {cx + 4, bottom - 10}, {cx, bottom - 6}}), nose);
    fill(p, segment(cx, bottom - 6, cx - 4, bottom - 3, 1.6), face);
    fill(p, segment(cx, bottom - 6, cx + 4, bottom - 3, 1.6), face);
    // Whiskers: light on the fur, dark where they reach past the cheeks.
    for (int side : {-1, 1}) {
        for (int k = -1; k <= 1; k++) {
            const Shape w = segment(cx + side * 11, bottom - 9 + k * 1.5, cx + side * 44,
                                    bottom - 11 + k * 6, 1.3);
            const Picture before = p;
            for (int y = 0; y < p.height; y++) {
                for (int x = 0; x < p.width; x++) {
                    if (w(x + 0.5, y + 0.5)) {
                        set(p, x, y, get(before, x, y) == Colour::White ? Colour::Black : face);
                    }
                }
            }
        }
    }
}

Picture picture_panel_facts(Font &font)
{
    Picture p = blank(250, 122);
    draw_text(p, font, "2.13 inch", 19, 125, 19, all(Colour::Black));
    draw_text(p, font, "122 x 250", 19, 125, 41, all(Colour::Black));
    const std::string colours = "black / white / red";
    draw_text(p, font, colours, 17, 125, 62, [&](size_t i) {
        return i >= colours.size() - 3 ? Colour::Red : Colour::Black;
    });
    draw_cat(p, 48, Colour::Red, true);
    draw_cat(p, 168, Colour::Black, false);
    return p;
}

Picture picture_sun_cloud(Font &font)
{
    Picture p = blank(250, 122);
    const double sx = 70, sy = 34, sr = 21;
    for (int k = 0; k < 12; k++) {
        const double a = k * M_PI / 6.0 + M_PI / 12.0;
        fill(p, segment(sx + (sr + 5) * std::cos(a), sy + (sr + 5) * std::sin(a), sx + (sr + 14) * std::cos(a), sy + (sr + 14) * std::sin(a), 4.0),
             Colour::Red);
    }
    fill(p, circle(sx, sy, sr), Colour::Red);

    const std::vector<Shape> puffs = {
        circle(104, 62, 19),
        circle(132, 46, 26),
        circle(163, 52, 21),
        circle(186, 66, 14),
        rounded_rect(88, 58, 200, 82, 12),
    };
    const Shape cloud = [puffs](double x, double y) {
        for (const Shape &s : puffs) {
            if (s(x, y)) {
                return true;
            }
        }
        return false;
    };
    fill(p, grown(cloud, 3.0), Colour::White);
    fill(p, cloud, Colour::Black);
    // A light rim inside the cloud's top for a little depth.
    fill(
        p, [&](double x, double y) {
            return circle(132, 46, 21)(x, y) && !circle(134, 49, 21)(x, y) && y < 48;
        },
        Colour::White);

    draw_text(p, font, "2.13 inch e-paper", 18, 125, 110, all(Colour::Black));
    return p;
}

// The clock's base picture: the frame's inner area is kept clear for the digit cells.
constexpr int kFrameLeft = 7;  // outer edge, first pixel
constexpr int kFrameTop = 22;
constexpr int kFrameRight = 243;  // outer edge, one past the last pixel
constexpr int kFrameBottom = 94;
constexpr int kFrameLine = 3;

Picture picture_basemap(Font &font)
{
    Picture p = blank(250, 122);
    const std::string title = "KORVANTIS";
    draw_text(
        p, font, title, 24, 125, 19, [&](size_t i) {
            return i == 1 || i == 5 ? Colour::Red : Colour::Black;  // the O and the N
        },
        2);
    const Shape outer = rounded_rect(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, 8);
    const Shape inner = rounded_rect(kFrameLeft + kFrameLine, kFrameTop + kFrameLine,
                                     kFrameRight - kFrameLine, kFrameBottom - kFrameLine, 5);
    fill(
        p, [&](double x, double y) { return outer(x, y) && !inner(x, y); }, Colour::Black);
    const std::string caption = "2.13 inch e-paper";
    draw_text(p, font, caption, 18, 125, 115, [](size_t i) {
        return i < 4 ? Colour::Red : Colour::Black;
    });
    return p;
}

// ---- Digit cells: upright pictures, packed column by column like the full pictures ----

struct DigitStyle {
    int size_x;
    int size_y;
    double embolden;
};
const DigitStyle kSmallDigits{30, 33, 0.8};  // 32 x 32 cells
const DigitStyle kLargeDigits{36, 62, 1.0};  // 32 x 64 cells

// The ink of `g`, its bounding box centred in a width x height cell.
Picture centred(const Font::Glyph &g, int width, int height)
{
    Picture p = blank(width, height);
    int x0 = g.width, x1 = -1, y0 = g.height, y1 = -1;
    for (int y = 0; y < g.height; y++) {
        for (int x = 0; x < g.width; x++) {
            if (g.ink[size_t(y) * g.width + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return p;
    }
    const int w = x1 - x0 + 1;
    const int h = y1 - y0 + 1;
    if (w > width || h > height) {
        throw Failure("a digit does not fit its cell");
    }
    const int ox = (width - w) / 2 - x0;
    const int oy = (height - h) / 2 - y0;
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (g.ink[size_t(y) * g.width + x]) {
                set(p, x + ox, y + oy, Colour::Black);
            }
        }
    }
    return p;
}

Picture digit(Font &font, char c, const DigitStyle &style, int height)
{
    return centred(font.glyph(c, style.size_x, style.size_y, style.embolden), 32, height);
}

Picture colon()
{
    Picture p = blank(32, 64);
    fill(p, circle(16, 19, 5.5), Colour::Black);
    fill(p, circle(16, 45, 5.5), Colour::Black);
    return p;
}

// Byte row x is cell column x; bit y of the row (most significant bit first) is cell row y.
std::vector<uint8_t> pack_cell(const Picture &p)
{
    const int row_bytes = (p.height + 7) / 8;
    std::vector<uint8_t> out(size_t(p.width) * row_bytes, 0xFF);
    for (int x = 0; x < p.width; x++) {
        for (int y = 0; y < p.height; y++) {
            if (p.at(x, y) == Colour::Black) {
                out[size_t(x) * row_bytes + y / 8] &= uint8_t(~(0x80 >> (y % 8)));
            }
        }
    }
    return out;
}

// ---- Output ----

struct Asset {
    std::string name;
    std::string comment;
    std::vector<uint8_t> bytes;
};

std::string source_text(const std::vector<Asset> &assets)
{
    std::ostringstream out;
    out << "/* Generated by generators/imagegen from its own drawing code and DejaVu Sans Bold\n"
           " * (Debian package fonts-dejavu-core, Bitstream Vera licence). Do not edit: change\n"
           " * the generator and run it again. Layouts are described in images.h. */\n"
           "#include \"images.h\"\n";
    char cell[8];
    for (const Asset &a : assets) {
        out << "\n/* " << a.comment << " */\n";
        out << "const uint8_t " << a.name << "[" << a.bytes.size() << "] = {\n";
        const size_t per_line = a.bytes.size() % 16 == 0 ? 16 : 8;
        for (size_t i = 0; i < a.bytes.size(); i++) {
            if (i % per_line == 0) {
                out << "   ";
            }
            std::snprintf(cell, sizeof cell, " 0x%02X,", a.bytes[i]);
            out << cell;
            if (i % per_line == per_line - 1 || i + 1 == a.bytes.size()) {
                out << "\n";
            }
        }
        out << "};\n";
    }
    return out.str();
}

std::vector<uint8_t> bytes_of(const std::array<uint8_t, epd_convert::kPlaneBytes> &plane)
{
    return std::vector<uint8_t>(plane.begin(), plane.end());
}

void write_preview(const std::string &path, const Picture &p, int scale)
{
    std::string error;
    if (!epd_image::write_png_file(path, epd_convert::render(p, scale), error)) {
        throw Failure(error);
    }
}

// A row of cells side by side with a grey gap, for looking at the digits.
Picture strip(const std::vector<Picture> &cells)
{
    int width = 0;
    int height = 0;
    for (const Picture &c : cells) {
        width += c.width + 2;
        height = std::max(height, c.height);
    }
    Picture p = blank(width, height + 2);
    int x0 = 1;
    for (const Picture &c : cells) {
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                set(p, x0 + x, 1 + y, c.at(x, y));
            }
        }
        for (int y = 0; y < height + 2; y++) {
            set(p, x0 - 1, y, Colour::Red);
        }
        x0 += c.width + 2;
    }
    for (int y = 0; y < height + 2; y++) {
        set(p, x0 - 1, y, Colour::Red);
    }
    return p;
}

// Decodes a digit cell back from its bytes, so the preview shows what was stored.
Picture unpack_cell(const std::vector<uint8_t> &bytes, size_t offset, int width, int height)
{
    Picture p = blank(width, height);
    const int row_bytes = height / 8;
    for (int x = 0; x < width; x++) {
        for (int y = 0; y < height; y++) {
            if (!(bytes[offset + size_t(x) * row_bytes + y / 8] & (0x80 >> (y % 8)))) {
                set(p, x, y, Colour::Black);
            }
        }
    }
    return p;
}

// ---- Test pictures for the converter ----

// The converter tests' picture: white, a black block, a red block, a black bottom row and
// one marker pixel in two corners, so that orientation and edges show.
Colour fixture_colour(int x, int y)
{
    if (x == 0 && y == 0) return Colour::Red;
    if (x == 249 && y == 0) return Colour::Black;
    if (y == 121) return Colour::Black;
    if (x >= 20 && x < 80 && y >= 10 && y < 60) return Colour::Black;
    if (x >= 150 && x < 210 && y >= 30 && y < 90) return Colour::Red;
    return Colour::White;
}

enum class Encoding {
    Rgb8,
    Palette2,
    Rgba16Interlaced
};

struct FixtureFormat {
    int depth;
    int colour_type;
    int interlace;
};

// libpng leaves by longjmp on an error: this frame holds nothing with a destructor.
bool emit_png(FILE *file, int width, int height, const FixtureFormat *f, png_colorp palette,
              int palette_size, png_bytepp rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Fixed settings, so the committed files are what this code makes.
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, f->depth, f->colour_type, f->interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, palette, palette_size);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_fixture(const std::string &path, int width, int height,
                   const std::function<Colour(int, int)> &colour_at, Encoding enc)
{
    std::vector<std::vector<uint8_t>> rows(height);
    FixtureFormat format{8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE};
    png_color palette[3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}};  // as Colour's order
    if (enc == Encoding::Rgb8) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                const Colour c = colour_at(x, y);
                const uint8_t r = c == Colour::Black ? 0 : 255;
                const uint8_t gb = c == Colour::White ? 255 : 0;
                rows[y].insert(rows[y].end(), {r, gb, gb});
            }
        }
    } else if (enc == Encoding::Palette2) {
        format = {2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE};
        for (int y = 0; y < height; y++) {
            rows[y].assign(size_t(width + 3) / 4, 0);
            for (int x = 0; x < width; x++) {
                const int index = int(colour_at(x, y));
                rows[y][x / 4] |= uint8_t(index << (6 - 2 * (x % 4)));
            }
        }
    } else {
        // Off colours as a camera would give them, 16 bits, interlaced; a column band is
        // transparent black, which must come out white.
        format = {16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7};
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint16_t rgba[4];
                const Colour c = colour_at(x, y);
                if (c == Colour::White && x >= 100 && x < 130) {
                    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
                } else if (c == Colour::White) {
                    rgba[0] = 0xEEEE;
                    rgba[1] = 0xEFEF;
                    rgba[2] = 0xE4E4;
                    rgba[3] = 0xFFFF;
                } else if (c == Colour::Black) {
                    rgba[0] = 0x2222;
                    rgba[1] = 0x1C1C;
                    rgba[2] = 0x2828;
                    rgba[3] = 0xFFFF;
                } else {
                    rgba[0] = 0xC8C8;
                    rgba[1] = 0x2A2A;
                    rgba[2] = 0x1E1E;
                    rgba[3] = 0xFFFF;
                }
                for (uint16_t v : rgba) {
                    rows[y].push_back(uint8_t(v >> 8));
                    rows[y].push_back(uint8_t(v & 0xFF));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto &r : rows) {
        pointers.push_back(r.data());
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw Failure("cannot create " + path);
    }
    const bool ok = emit_png(file, width, height, &format,
                             enc == Encoding::Palette2 ? palette : nullptr, 3, pointers.data());
    if (std::fclose(file) != 0 || !ok) {
        throw Failure("cannot write " + path);
    }
}

void write_fixtures(const std::string &dir)
{
    write_fixture(dir + "/three_colours.png", 250, 122, fixture_colour, Encoding::Rgb8);
    write_fixture(dir + "/three_colours_palette.png", 250, 122, fixture_colour,
                  Encoding::Palette2);
    write_fixture(dir + "/three_colours_rgba16.png", 250, 122, fixture_colour,
                  Encoding::Rgba16Interlaced);
    // A square, black above and red below, for fitting, cropping and portrait.
    write_fixture(
        dir + "/halves_50x50.png", 50, 50,
        [](int, int y) { return y < 25 ? Colour::Black : Colour::Red; }, Encoding::Rgb8);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure("cannot read " + path);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char kUsage[] =
    "usage: imagegen [options] OUTPUT.cpp\n"
    "Draws the panel's pictures and digit cells and writes them as C/C++ source.\n"
    "      --font PATH       DejaVu Sans Bold (default /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)\n"
    "      --preview DIR     also write a PNG of each asset as the panel shows it, three colours\n"
    "      --check FILE      after writing, compare the output byte for byte with FILE\n"
    "      --fixtures DIR    write the PNG test pictures of the converter's tests into DIR\n"
    "                        (OUTPUT.cpp may then be left out)\n"
    "  -h, --help            this text\n"
    "Exit status: 0 done, 1 failure, 2 a usage error, 77 the font file is missing.\n";

int run(int argc, char **argv)
{
    std::string font_path = kDefaultFont;
    std::string preview_dir;
    std::string check;
    std::string fixtures;
    std::string output;
    enum {
        kFont = 1,
        kPreview,
        kCheck,
        kFixtures
    };
    static const option options[] = {
        {"font", required_argument, nullptr, kFont},
        {"preview", required_argument, nullptr, kPreview},
        {"check", required_argument, nullptr, kCheck},
        {"fixtures", required_argument, nullptr, kFixtures},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // our own one-line messages
    int code;
    while ((code = getopt_long(argc, argv, ":h", options, nullptr)) != -1) {
        switch (code) {
        case kFont: font_path = optarg; break;
        case kPreview: preview_dir = optarg; break;
        case kCheck: check = optarg; break;
        case kFixtures: fixtures = optarg; break;
        case 'h': std::cout << kUsage; return 0;
        case ':': throw Failure(std::string(argv[optind - 1]) + " needs a value (see imagegen --help)", 2);
        default: throw Failure(std::string("unknown option ") + argv[optind - 1] + " (see imagegen --help)", 2);
        }
    }
    if (optind < argc) {
        output = argv[optind++];
    }
    if (optind < argc) {
        throw Failure("one output file only (see imagegen --help)", 2);
    }
    if (!fixtures.empty()) {
        write_fixtures(fixtures);
    }
    if (output.empty()) {
        if (!fixtures.empty()) {
            return 0;
        }
        throw Failure("no output file given (see imagegen --help)", 2);
    }
    if (!std::ifstream(font_path)) {
        throw Failure("font not found: " + font_path + " (Debian: apt-get install fonts-dejavu-core)",
                      77);
    }

    Font font(font_path);
    const Picture facts = picture_panel_facts(font);
    const Picture cloud = picture_sun_cloud(font);
    const Picture basemap = picture_basemap(font);
    const epd_convert::Planes facts_planes = epd_convert::pack(facts);
    const epd_convert::Planes cloud_planes = epd_convert::pack(cloud);
    const epd_convert::Planes basemap_planes = epd_convert::pack(basemap);

    std::vector<Asset> assets = {
        {"gImage_0", "Panel facts above two cats, black/white plane", bytes_of(facts_planes.bw)},
        {"gImage_1", "Panel facts above two cats, red plane", bytes_of(facts_planes.red)},
        {"gImage_2", "Sun behind a cloud over a caption, black/white plane", bytes_of(cloud_planes.bw)},
        {"gImage_3", "Sun behind a cloud over a caption, red plane", bytes_of(cloud_planes.red)},
        {"gImage_basemap0", "Clock base picture: title, empty frame, caption; black/white plane",
         bytes_of(basemap_planes.bw)},
        {"gImage_basemap1", "Clock base picture, red plane", bytes_of(basemap_planes.red)},
    };
    std::vector<Picture> small_cells;
    for (char c = '1'; c <= '9'; c++) {
        small_cells.push_back(digit(font, c, kSmallDigits, 32));
        assets.push_back({std::string("gImage_num") + c,
                          std::string("Digit ") + c + ", 32 x 32 cell",
                          pack_cell(small_cells.back())});
    }
    Asset num{"Num", "Digits 0 to 9, 32 x 64 cells of 256 bytes, digit d at 256 * d", {}};
    for (char c = '0'; c <= '9'; c++) {
        const std::vector<uint8_t> cell = pack_cell(digit(font, c, kLargeDigits, 64));
        num.bytes.insert(num.bytes.end(), cell.begin(), cell.end());
    }
    assets.push_back(num);
    assets.push_back({"gImage_numdot", "Colon, 32 x 64 cell", pack_cell(colon())});
    assets.push_back({"gImage_white", "Blank 32 x 64 cell",
                      std::vector<uint8_t>(256, 0xFF)});

    const std::string text = source_text(assets);
    std::string error;
    if (!epd_image::write_file(output, std::vector<uint8_t>(text.begin(), text.end()), error)) {
        throw Failure(error);
    }

    if (!preview_dir.empty()) {
        const auto &a = assets;
        write_preview(preview_dir + "/gImage_0_1.png",
                      epd_convert::unpack(a[0].bytes.data(), a[1].bytes.data()), 3);
        write_preview(preview_dir + "/gImage_2_3.png",
                      epd_convert::unpack(a[2].bytes.data(), a[3].bytes.data()), 3);
        write_preview(preview_dir + "/gImage_basemap.png",
                      epd_convert::unpack(a[4].bytes.data(), a[5].bytes.data()), 3);
        std::vector<Picture> small;
        for (int d = 0; d < 9; d++) {
            small.push_back(unpack_cell(a[6 + d].bytes, 0, 32, 32));
        }
        write_preview(preview_dir + "/gImage_num.png", strip(small), 4);
        std::vector<Picture> large;
        for (int d = 0; d < 10; d++) {
            large.push_back(unpack_cell(num.bytes, size_t(256) * d, 32, 64));
        }
        large.push_back(unpack_cell(a[16].bytes, 0, 32, 64));
        large.push_back(unpack_cell(a[17].bytes, 0, 32, 64));
        write_preview(preview_dir + "/Num.png", strip(large), 4);
    }

    if (!check.empty() && read_file(check) != text) {
        throw Failure(output + " differs from " + check +
                      ": run imagegen and commit its output, or find what changed");
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const Failure &f) {
        std::cerr << "imagegen: " << f.what() << "\n";
        return f.status;
    } catch (const std::exception &e) {
        std::cerr << "imagegen: " << e.what() << "\n";
        return 1;
    }
}
