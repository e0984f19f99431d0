// JPEG through libjpeg-turbo: decoding (scaled down in the decoder when the picture is much
// larger than needed, with the EXIF orientation read) and encoding (for test pictures, seeds
// and benchmarks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace epd_convert {

bool looks_like_jpeg(const uint8_t *data, size_t size);

struct JpegPicture {
    epd_image::Rgba pixels;     // as stored, not yet turned by `orientation`
    int orientation = 1;        // EXIF orientation, 1-8
    uint32_t stored_width = 0;  // before the decoder's scaling
    uint32_t stored_height = 0;
};

// What a conversion needs of a picture: its target size and fit, and the turn it gives the
// picture after its EXIF orientation. The decoder scales by 1/2, 1/4 or 1/8, the most that
// still leaves at least two pixels of the turned picture for each target pixel along both
// sides where the fit takes them (as Pillow's draft does for twice the target size). A
// width or height of 0 asks for the full size.
struct DecodeNeed {
    uint32_t width = 0;
    uint32_t height = 0;
    bool crop = false;
    int rotate = 0;
    bool turn_portrait = false;  // as Options::turn_portrait
};

// The scale's denominator (1, 2, 4 or 8) for a picture stored width x height pixels.
unsigned decode_scale(uint32_t width, uint32_t height, int orientation, const DecodeNeed &need);

// Decodes a JPEG from memory, scaled down as `need` allows; for a crop, the rows it cuts off
// at the top and bottom are not decoded (they stay white). A picture of more than
// `max_pixels` pixels as decoded is refused before any of it is decoded (the default is
// the limit every decoder keeps to; a caller that can use less may say so and save the
// time). Same contract as epd_image::decode_png: false, an empty picture and one line in
// `error` on failure.
bool decode_jpeg(const uint8_t *data, size_t size, const DecodeNeed &need, JpegPicture &out,
                 std::string &error, uint64_t max_pixels = epd_image::kMaxPixels);

// Encodes RGB (alpha ignored) as a baseline JPEG; with `orientation` other than 0, an EXIF
// block carrying that orientation value goes in front.
bool encode_jpeg(const epd_image::Rgba &picture, int quality, int orientation,
                 std::vector<uint8_t> &bytes, std::string &error);

}  // namespace epd_convert
