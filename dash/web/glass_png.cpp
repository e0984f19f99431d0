/*
 * Draws the canvas as an opaque PNG, enlarged by kGlassScale both ways, the same factor the page
 * applies to the widgets' boxes; when encoding fails the text is empty, which WebView::glass
 * answers with a 503.
 */
#include "web_snapshot.h"

#include "palette.h"
#include "png_codec.h"

namespace epd_dash {

std::string glass_png(const epd::Canvas &glass)
{
    epd_image::Rgba picture(uint32_t(glass.width() * kGlassScale), uint32_t(glass.height() * kGlassScale));
    for (int32_t y = 0; y < glass.height(); y++) {
        for (int32_t x = 0; x < glass.width(); x++) {
            const auto c = glass.at(x, y);
            const epd_image::Rgb rgb = epd_image::rgb_of(c == epd::Colour::Red     ? epd_image::Colour::Red
                                                         : c == epd::Colour::Black ? epd_image::Colour::Black
                                                                                   : epd_image::Colour::White);
            // k walks the square row by row: at scale 3, k = 5 is column 2 of row 1, so glass
            // pixel (10, 4) fills picture pixel (32, 13).
            for (int k = 0; k < kGlassScale * kGlassScale; k++) {
                uint8_t *p = picture.at(uint32_t(x * kGlassScale + k % kGlassScale), uint32_t(y * kGlassScale + k / kGlassScale));
                p[0] = rgb.r;
                p[1] = rgb.g;
                p[2] = rgb.b;
                p[3] = 255;
            }
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!epd_image::encode_png(picture, bytes, error)) return "";
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace epd_dash
