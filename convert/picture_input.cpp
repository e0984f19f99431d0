#include "picture_input.h"

#include <utility>
#include <vector>

#include "files.h"
#include "jpeg_codec.h"
#include "orientation.h"
#include "png_codec.h"

namespace png2epd {

bool decode_picture(const uint8_t *data, size_t size, uint32_t min_side, Decoded &out,
                    std::string &error, uint64_t max_pixels)
{
    out = Decoded{};
    if (looks_like_jpeg(data, size)) {
        JpegPicture jpeg;
        if (!decode_jpeg(data, size, min_side, jpeg, error, max_pixels)) {
            return false;
        }
        out.pixels = oriented(std::move(jpeg.pixels), jpeg.orientation);
        out.format = "JPEG";
        out.stored_width = jpeg.stored_width;
        out.stored_height = jpeg.stored_height;
        return true;
    }
    if (size > 0 && !epdimage::looks_like_png(data, size)) {
        error = "not a PNG or JPEG picture: the data starts with neither signature";
        return false;
    }
    if (!epdimage::decode_png(data, size, out.pixels, error)) {
        return false;
    }
    out.format = "PNG";
    out.stored_width = out.pixels.width;
    out.stored_height = out.pixels.height;
    return true;
}

bool read_picture(const std::string &path, uint32_t min_side, Decoded &out, std::string &error)
{
    out = Decoded{};
    std::vector<uint8_t> bytes;
    return epdimage::read_whole_file(path, bytes, error) &&
           decode_picture(bytes.data(), bytes.size(), min_side, out, error);
}

}  // namespace png2epd
