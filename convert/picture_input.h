// Pictures as users have them: PNG or JPEG, from a file or standard input, turned the way
// the camera meant them to be seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert.h"
#include "jpeg_codec.h"
#include "picture.h"

namespace epd_convert {

struct Decoded {
    epd_image::Rgba pixels;     // upright, possibly scaled down by the decoder
    const char *format = "";    // "PNG" or "JPEG"
    uint32_t stored_width = 0;  // the size the file holds, as stored
    uint32_t stored_height = 0;
};

// What a conversion with `options` needs of its picture: the decoder may scale a JPEG down
// as far as that leaves two pixels for each target pixel.
DecodeNeed need_for(const Options &options);

// Decodes PNG or JPEG bytes (told apart by their signature). Same contract as the decoders:
// false, an empty picture and one line in `error` on failure. `max_pixels` is the JPEG
// decoder's (PNG pictures keep to the reader's own limits).
bool decode_picture(const uint8_t *data, size_t size, const DecodeNeed &need, Decoded &out,
                    std::string &error, uint64_t max_pixels = epd_image::kMaxPixels);

// Why read_picture failed: the file could not be read, or its bytes are no picture.
enum class ReadFailure {
    None,
    File,
    Picture
};

// Reads and decodes the file at `path` ("-": standard input).
bool read_picture(const std::string &path, const DecodeNeed &need, Decoded &out, std::string &error,
                  ReadFailure *failure = nullptr);

}  // namespace epd_convert
