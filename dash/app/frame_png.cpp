/*
 * Turns a frame into a PNG, in memory or in a file, both from the RGBA copy that frame_pixels
 * makes, so the two hold the same pixels.
 */
#include "frame_png.h"

#include "palette.h"
#include "png_file.h"

namespace epd_dash {

namespace {

epd_image::Rgba frame_pixels(const epd::Canvas &frame)
{
    epd_image::Rgba picture(uint32_t(frame.width()), uint32_t(frame.height()));
    for (int32_t y = 0; y < frame.height(); y++) {
        for (int32_t x = 0; x < frame.width(); x++) {
            const auto c = frame.at(x, y);
            // A pixel that is neither red nor black comes out white, so a further colour would
            // need its own case here.
            const epd_image::Rgb rgb = epd_image::rgb_of(c == epd::Colour::Red     ? epd_image::Colour::Red
                                                         : c == epd::Colour::Black ? epd_image::Colour::Black
                                                                                   : epd_image::Colour::White);
            uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
            p[0] = rgb.r;
            p[1] = rgb.g;
            p[2] = rgb.b;
            p[3] = 255;
        }
    }
    return picture;
}

}  // namespace

bool encode_frame_png(const epd::Canvas &frame, std::vector<uint8_t> &png, std::string &why)
{
    return epd_image::encode_png(frame_pixels(frame), png, why);
}

bool write_frame_png(const epd::Canvas &frame, const std::string &path, std::string &why)
{
    if (epd_image::write_png_file(path, frame_pixels(frame), why)) return true;
    // The path is put in front of the reason here, where it is known; encode_frame_png has none
    // and passes the reason on as it is.
    why = path + ": " + why;
    return false;
}

}  // namespace epd_dash
