/*
 * Writes small PNG files whose pixels come from a function of x and y. write_fixture asks that
 * function for each pixel, encodes the answers as rows in memory, and hands them to emit_png, the
 * one place that talks to libpng. Three of the files hold the same picture in different encodings,
 * so a reader can be held to one expected result. Failures surface as a thrown Failure.
 */
#include "fixtures.h"

#include <png.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "drawing.h"

namespace epd_imagegen {

namespace {

// The converter tests' picture: white, a black block, a red block, a black bottom row and
// one marker pixel in two corners, so that orientation and edges show.
Colour fixture_colour(int x, int y)
{
    // 249 and 121 are the last column and row of the 250 x 122 picture. The cases don't overlap,
    // so their order is free; moving a block onto another would make it matter.
    if (x == 0 && y == 0) return Colour::Red;
    if (x == 249 && y == 0) return Colour::Black;
    if (y == 121) return Colour::Black;
    if (x >= 20 && x < 80 && y >= 10 && y < 60) return Colour::Black;
    if (x >= 150 && x < 210 && y >= 30 && y < 90) return Colour::Red;
    return Colour::White;
}

// write_fixture treats the last value as its else branch, so a value added here lands there until
// it gets its own.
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
    // An error in the calls below jumps back here with a nonzero result, and the structs are freed
    // on this path. Both pointers are set before setjmp and not changed until the end, so they
    // still hold their values after the jump. The null tests come first because png_jmpbuf needs a
    // live png.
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
    // Takes the whole image and makes the Adam7 passes itself, so callers give plain full rows
    // even for the interlaced format.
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
            // Four pixels share a byte: 250 pixels need 63, the last one half used. The zero fill
            // matters, since pixels are or-ed in.
            rows[y].assign(size_t(width + 3) / 4, 0);
            for (int x = 0; x < width; x++) {
                const int index = int(colour_at(x, y));
                // The leftmost pixel takes the top bits: x = 5 goes to byte 1, shifted by 4, so
                // index 2 adds 0x20.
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
                // Only white pixels of the band become transparent; the black bottom row stays
                // opaque across it.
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
                // PNG stores 16-bit samples high byte first. Both bytes of each value here are
                // equal, so 0xC8C8 is exactly 0xC8 at 8 bits.
                for (uint16_t v : rgba) {
                    rows[y].push_back(uint8_t(v >> 8));
                    rows[y].push_back(uint8_t(v & 0xFF));
                }
            }
        }
    }
    // Taken only once the rows are complete, because growing a row can move its bytes. `rows` must
    // outlive emit_png.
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
    // fclose comes first in the test so that the file is closed even when encoding failed; it also
    // reports buffered data that could not be written. A partial file is left in place.
    if (std::fclose(file) != 0 || !ok) {
        throw Failure("cannot write " + path);
    }
}

}  // namespace

// `dir` must exist, as fopen makes no directories. Files of the same name are overwritten, and the
// first failure stops the rest.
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

}  // namespace epd_imagegen
