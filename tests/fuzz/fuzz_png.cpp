// Fuzzes the image tool's PNG reader with arbitrary bytes, and the conversion to panel
// planes with whatever it decodes. Checks that a decode either succeeds with a picture of
// consistent size within the reader's limits, or fails with an empty picture and a reason;
// and that the planes' unshown row bits (122-127) come out as 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert.h"
#include "png_codec.h"

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "png fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    epd_image::Rgba picture;
    std::string error;
    const bool ok = epd_image::decode_png(data, size, picture, error);
    if (!ok) {
        if (error.empty()) fail("decode failed without a reason");
        if (error.find('\n') != std::string::npos) fail("the reason is more than one line");
        if (!picture.pixels.empty() || picture.width != 0 || picture.height != 0) {
            fail("decode failed but left a picture");
        }
        return 0;
    }
    if (picture.width == 0 || picture.height == 0) fail("decoded an empty picture");
    if (picture.width > epd_image::kMaxSide || picture.height > epd_image::kMaxSide ||
        (uint64_t)picture.width * picture.height > epd_image::kMaxPixels) {
        fail("decoded a picture beyond the reader's limits");
    }
    if (picture.pixels.size() != (size_t)picture.width * picture.height * 4) {
        fail("pixel buffer does not match the picture's size");
    }

    // Conversion scales the whole picture; keep it to pictures that convert quickly.
    if ((uint64_t)picture.width * picture.height > 1024u * 1024u) return 0;
    epd_convert::Options options;
    options.fit = (size & 1) ? epd_convert::Fit::Crop : epd_convert::Fit::Letterbox;
    options.portrait = (size & 2) != 0;
    options.separation = (size & 4) ? epd_convert::Separation::Threshold : epd_convert::Separation::Nearest;
    const epd_convert::Planes planes = epd_convert::convert(picture, options);
    for (int row = 0; row < epd_convert::kLandscapeWidth; row++) {
        const int last = row * epd_convert::kRowBytes + epd_convert::kRowBytes - 1;
        if ((planes.bw[last] & 0x3F) != 0x3F || (planes.red[last] & 0x3F) != 0x3F) {
            fail("unshown row bits are not 1");
        }
    }
    return 0;
}
