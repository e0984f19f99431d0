/*
 * Turns PNG or JPEG bytes into upright pixels along with the size the file stores. read_picture
 * loads the bytes and hands them to decode_picture, which picks the decoder by signature; need_for
 * supplies the target size that lets a JPEG be decoded smaller. Both readers reset their result
 * first, so an early failure leaves nothing from a previous call.
 */
#include "picture_input.h"

#include <utility>
#include <vector>

#include "files.h"
#include "jpeg_codec.h"
#include "orientation.h"
#include "png_codec.h"

namespace epd_convert {

DecodeNeed need_for(const Options &options)
{
    DecodeNeed need;
    need.width = uint32_t(target_width(options));
    need.height = uint32_t(target_height(options));
    need.crop = options.fit == Fit::Crop;
    need.rotate = options.rotate;
    need.turn_portrait = options.turn_portrait;
    return need;
}

bool decode_picture(const uint8_t *data, size_t size, const DecodeNeed &need, Decoded &out,
                    std::string &error, uint64_t max_pixels)
{
    out = Decoded{};
    if (looks_like_jpeg(data, size)) {
        JpegPicture jpeg;
        if (!decode_jpeg(data, size, need, jpeg, error, max_pixels)) {
            return false;
        }
        // Orientations 5-8 swap the sides here, while the stored size stays as in the file: 4000 x
        // 3000 with orientation 6 gives portrait pixels but still reports 4000 x 3000.
        out.pixels = oriented(std::move(jpeg.pixels), jpeg.orientation);
        out.format = "JPEG";
        out.stored_width = jpeg.stored_width;
        out.stored_height = jpeg.stored_height;
        return true;
    }
    // Empty data skips this check, so its error comes from decode_png instead of a message about
    // signatures.
    if (size > 0 && !epd_image::looks_like_png(data, size)) {
        error = "not a PNG or JPEG picture: the data starts with neither signature";
        return false;
    }
    if (!epd_image::decode_png(data, size, out.pixels, error)) {
        return false;
    }
    out.format = "PNG";
    out.stored_width = out.pixels.width;
    out.stored_height = out.pixels.height;
    return true;
}

bool read_picture(const std::string &path, const DecodeNeed &need, Decoded &out, std::string &error,
                  ReadFailure *failure)
{
    out = Decoded{};
    std::vector<uint8_t> bytes;
    ReadFailure why = ReadFailure::None;
    if (!epd_image::read_whole_file(path, bytes, error)) {
        why = ReadFailure::File;
    } else if (!decode_picture(bytes.data(), bytes.size(), need, out, error)) {
        why = ReadFailure::Picture;
    }
    // Written on success too, as None, so a caller may reuse the variable.
    if (failure) *failure = why;
    return why == ReadFailure::None;
}

}  // namespace epd_convert
