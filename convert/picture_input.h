// Pictures as users have them: PNG or JPEG, from a file or standard input, turned the way
// the camera meant them to be seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture.h"

namespace png2epd {

struct Decoded {
    epdimage::Rgba pixels;   // upright, possibly scaled down by the decoder
    const char *format = "";  // "PNG" or "JPEG"
    uint32_t stored_width = 0;   // the size the file holds, as stored
    uint32_t stored_height = 0;
};

// The decoder may scale a JPEG down while its shorter side keeps at least this many pixels:
// two source pixels for each panel pixel along the panel's longer side, in any fit.
constexpr uint32_t kDecodeMinSide = 500;

// Decodes PNG or JPEG bytes (told apart by their signature). Same contract as the decoders:
// false, an empty picture and one line in `error` on failure. `max_pixels` is the JPEG
// decoder's (PNG pictures keep to the reader's own limits).
bool decode_picture(const uint8_t *data, size_t size, uint32_t min_side, Decoded &out,
                    std::string &error, uint64_t max_pixels = epdimage::kMaxPixels);

// Reads and decodes the file at `path` ("-": standard input).
bool read_picture(const std::string &path, uint32_t min_side, Decoded &out, std::string &error);

}  // namespace png2epd
