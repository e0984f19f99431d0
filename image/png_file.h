// PNG files: read_whole_file + decode_png, encode_png + write_file.
#pragma once

#include <string>
#include <vector>

#include "files.h"
#include "png_codec.h"

namespace epd_image {

inline bool read_png_file(const std::string &path, Rgba &out, std::string &error)
{
    out = Rgba{};
    std::vector<uint8_t> bytes;
    return read_whole_file(path, bytes, error) && decode_png(bytes.data(), bytes.size(), out, error);
}

// Written by write_file: a regular file is replaced whole, so a viewer never sees half a
// picture; a FIFO or a device is written in place.
inline bool write_png_file(const std::string &path, const Rgba &picture, std::string &error,
                           PngFormat format = PngFormat::Rgb)
{
    std::vector<uint8_t> bytes;
    return encode_png(picture, bytes, error, format) && write_file(path, std::move(bytes), error);
}

}  // namespace epd_image
