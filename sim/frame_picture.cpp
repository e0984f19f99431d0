// The glass as a picture of three colours.
#include "frame_picture.h"

#include "palette.h"

#include <algorithm>

namespace epd_sim {

void landscape_picture(const PanelController &controller, epd_image::IndexedPicture &picture)
{
    picture.width = kPanelRows;
    picture.height = kPanelColumns;
    picture.palette = {epd_image::kWhiteRgb, epd_image::kBlackRgb, epd_image::kRedRgb};
    static_assert(static_cast<int>(Colour::White) == 0 && static_cast<int>(Colour::Black) == 1 &&
                      static_cast<int>(Colour::Red) == 2,
                  "the palette's order is the glass's colours");
    // Sized before data() is taken, since a resize can move the storage; the loops then fill
    // exactly 250 x 122 entries.
    picture.index.resize(static_cast<std::size_t>(kPanelRows) * kPanelColumns);
    uint8_t *out = picture.index.data();
    // Row by row, in the order the indices are stored. Columns count down as y grows: picture
    // pixel (0, 0) is column 121 of row 0, and (249, 121) is column 0 of row 249.
    for (int y = 0; y < kPanelColumns; ++y) {
        for (int x = 0; x < kPanelRows; ++x) {
            *out++ = static_cast<uint8_t>(controller.shown(kPanelColumns - 1 - y, x));
        }
    }
}

bool landscape_png(const PanelController &controller, int scale, std::vector<uint8_t> &png,
                   std::string &error)
{
    epd_image::IndexedPicture picture;
    landscape_picture(controller, picture);
    // Clamped while still signed: a negative scale cast first would become huge. 0 gives 1, and 40
    // gives 16.
    return epd_image::encode_palette_png(picture, static_cast<uint32_t>(std::clamp(scale, 1, 16)),
                                         png, error);
}

}  // namespace epd_sim
