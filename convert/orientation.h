// Which way up a picture is meant to be seen: the EXIF orientation tag of a camera's JPEG,
// and the turns and mirrors that put the pixels that way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture.h"

namespace epd_convert {

// The orientation (1-8) that an EXIF block (the APP1 payload after "Exif\0\0": a TIFF
// header and its first directory) gives, or 1 when it gives none or is malformed.
int exif_orientation(const uint8_t *tiff, size_t size);

// The picture as the EXIF orientation says it is to be seen (1 and unknown values: as it is).
epd_image::Rgba oriented(epd_image::Rgba picture, int orientation);

// The picture turned clockwise by 0, 90, 180 or 270 degrees.
epd_image::Rgba rotated(epd_image::Rgba picture, int degrees);

}  // namespace epd_convert
