// Writes the seed corpora of the picture decoders' fuzzers, through the image module and
// the converter's JPEG encoder: small PNGs of each format the PNG writer has (grey, grey and
// alpha, RGB, RGBA, 16-bit, a palette with transparency) and small JPEGs (plain, with an
// EXIF orientation, coarse), each also cut short.
//   make_fuzz_seeds PNG_DIR JPEG_DIR
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "jpeg_codec.h"
#include "png_codec.h"

namespace {

// Calls pixel once for each pixel, row by row from the top left, with a pointer to that pixel's
// four bytes. The callback has to set all four, alpha included.
epd_image::Rgba drawn(uint32_t w, uint32_t h, const std::function<void(uint32_t, uint32_t, uint8_t *)> &pixel)
{
    epd_image::Rgba p(w, h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) pixel(x, y, p.at(x, y));
    }
    return p;
}

// Prints the failure itself, so callers only have to return 1.
bool write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::string error;
    if (!epd_image::write_file(path, bytes, error)) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // A wrong argument count exits with 2, a failed encode or write with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds PNG_DIR JPEG_DIR\n");
        return 2;
    }
    const std::string png_dir = argv[1], jpeg_dir = argv[2];
    // No channel wraps at 6 x 4: the largest values are 200, 180, 255 and 230. Alpha runs from 80
    // to 230, so every pixel is partly transparent.
    const epd_image::Rgba gradient = drawn(6, 4, [](uint32_t x, uint32_t y, uint8_t *p) {
        p[0] = uint8_t(x * 40), p[1] = uint8_t(y * 60), p[2] = uint8_t(255 - x * 30), p[3] = uint8_t(80 + y * 50);
    });
    // Four distinct RGBA values in all, few enough for a palette: the three opaque colours and a
    // white with alpha 0 at (0, 0).
    const epd_image::Rgba three = drawn(12, 6, [](uint32_t x, uint32_t y, uint8_t *p) {
        const int c = int(x + y) % 3;  // white, black, red, one transparent corner
        // The comma after 255 carries the statement on to green and blue. At (1, 1) c is 2, which
        // gives 200, 0, 0.
        p[0] = c == 1 ? 0 : c == 2 ? 200
                                   : 255,
        p[1] = p[2] = c == 0 ? 255 : 0;
        p[3] = x == 0 && y == 0 ? 0 : 255;
    });
    struct PngSeed {
        const char *name;
        const epd_image::Rgba *picture;
        epd_image::PngFormat format;
    };
    const PngSeed png_seeds[] = {
        {"gray8.png", &gradient, epd_image::PngFormat::Gray},
        {"gray_alpha8.png", &gradient, epd_image::PngFormat::GrayAlpha},
        {"rgb8.png", &gradient, epd_image::PngFormat::Rgb},
        {"rgba8.png", &gradient, epd_image::PngFormat::Rgba},
        {"rgba16.png", &gradient, epd_image::PngFormat::Rgba16},
        {"palette_trns.png", &three, epd_image::PngFormat::Palette},
    };
    std::string error;
    // The first failure ends the run; files already written stay.
    for (const PngSeed &s : png_seeds) {
        std::vector<uint8_t> bytes;
        if (!epd_image::encode_png(*s.picture, bytes, error, s.format)) {
            std::fprintf(stderr, "make_fuzz_seeds: %s: %s\n", s.name, error.c_str());
            return 1;
        }
        if (!write(png_dir + "/" + s.name, bytes)) return 1;
        if (s.format == epd_image::PngFormat::Rgb) {
            // Cuts the 12-byte IEND chunk and the last 8 bytes of the chunk before it, its CRC
            // among them. The signature, IHDR and IEND alone exceed 20 bytes, so the size cannot
            // wrap.
            bytes.resize(bytes.size() - 20);
            if (!write(png_dir + "/rgb8_truncated.png", bytes)) return 1;
        }
    }

    // Only blue wraps: at x = 23 it goes from 253 in row 11 to 20 in row 12.
    const epd_image::Rgba photo = drawn(24, 16, [](uint32_t x, uint32_t y, uint8_t *p) {
        p[0] = uint8_t(x * 10), p[1] = uint8_t(y * 15), p[2] = uint8_t((x * y) % 256), p[3] = 255;
    });
    struct JpegSeed {
        const char *name;
        int quality;
        int orientation;
    };
    // The coarse picture carries an orientation too, 3.
    const JpegSeed jpeg_seeds[] = {{"plain.jpg", 75, 0}, {"exif6.jpg", 75, 6}, {"coarse.jpg", 10, 3}};
    for (const JpegSeed &s : jpeg_seeds) {
        std::vector<uint8_t> bytes;
        if (!epd_convert::encode_jpeg(photo, s.quality, s.orientation, bytes, error)) {
            std::fprintf(stderr, "make_fuzz_seeds: %s: %s\n", s.name, error.c_str());
            return 1;
        }
        if (!write(jpeg_dir + "/" + s.name, bytes)) return 1;
        // Orientation 0 picks out plain.jpg alone. The whole file is already written, so bytes can
        // be cut in place.
        if (s.orientation == 0) {
            bytes.resize(bytes.size() / 2);
            if (!write(jpeg_dir + "/plain_truncated.jpg", bytes)) return 1;
        }
    }
    return 0;
}
