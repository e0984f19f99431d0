// Fuzzes the converter's JPEG reader (libjpeg-turbo with our error handling, decoder
// scaling and EXIF orientation) with arbitrary bytes, and the conversion with whatever it
// decodes. A decode either succeeds with a picture of consistent size within the limits, or
// fails with an empty picture and a one-line reason; the planes' unshown bits stay 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert.h"
#include "picture_input.h"

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "jpeg fuzz: %s\n", what);
    std::abort();
}

// Every picture decoded is converted; to keep each run quick the decoder refuses larger
// ones before it decodes them (a mutated header easily declares 16000 x 16000).
constexpr uint64_t kMaxConvertedPixels = 1024u * 1024u;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The last byte (after a JPEG's end the decoder reads nothing) chooses the decoder's
    // scaling and the conversion.
    if (size < 1) return 0;
    const uint8_t choice = data[size - 1];
    epd_convert::Decoded picture;
    std::string error;
    epd_convert::Options options;
    options.fit = (choice & 2) ? epd_convert::Fit::Crop : epd_convert::Fit::Letterbox;
    options.portrait = (choice & 4) != 0;
    options.rotate = 90 * ((choice >> 3) & 3);
    const bool scaled = (choice & 1) != 0;
    const epd_convert::DecodeNeed need = scaled ? epd_convert::need_for(options) : epd_convert::DecodeNeed{};
    const bool ok = epd_convert::decode_picture(data, size, need, picture, error, kMaxConvertedPixels);
    if (!ok) {
        if (error.empty()) fail("decode failed without a reason");
        if (error.find('\n') != std::string::npos) fail("the reason is more than one line");
        if (!picture.pixels.pixels.empty() || picture.pixels.width != 0) fail("decode failed but left a picture");
        return 0;
    }
    const epd_image::Rgba &p = picture.pixels;
    if (!epd_image::within_limits(p.width, p.height)) fail("decoded a picture beyond the limits");
    if (p.pixels.size() != size_t(p.width) * p.height * 4) fail("pixel buffer does not match the size");
    if (uint64_t(p.width) * p.height != uint64_t(picture.stored_width) * picture.stored_height &&
        !scaled) {
        fail("an unscaled decode changed the pixel count");
    }

    if (uint64_t(p.width) * p.height > kMaxConvertedPixels) fail("decoded a picture beyond the budget");
    const epd_convert::Dither dithers[] = {epd_convert::Dither::Auto, epd_convert::Dither::Diffusion,
                                           epd_convert::Dither::Ordered, epd_convert::Dither::None};
    options.dither = dithers[(choice >> 5) & 3];
    // The red rule and the tone from the byte before (a JPEG's end marker when there is none).
    const uint8_t more = size >= 2 ? data[size - 2] : 0;
    const epd_convert::RedRule rules[] = {epd_convert::RedRule::Strong, epd_convert::RedRule::Any, epd_convert::RedRule::None,
                                          epd_convert::RedRule::Strong};
    options.red = (choice & 0x80) ? epd_convert::RedRule::None : rules[more & 3];
    // Toned one time in eight (never for a JPEG's own end marker, 0xFF): the tone works in
    // double precision with the sRGB curve's powers, the slowest step by far.
    if ((more & 0xE0) == 0x20) {
        if (more & 4) options.tone.contrast = 1.5;
        if (more & 8) options.tone.sharpness = 2.0;
        if (more & 16) options.tone.gamma = 0.7;
    }
    const epd_convert::Planes planes = epd_convert::convert(p, options);
    for (int row = 0; row < epd_convert::kLandscapeWidth; row++) {
        const int last = row * epd_convert::kRowBytes + epd_convert::kRowBytes - 1;
        if ((planes.bw[last] & 0x3F) != 0x3F || (planes.red[last] & 0x3F) != 0x3F) {
            fail("unshown row bits are not 1");
        }
        if (options.red == epd_convert::RedRule::None) {
            for (int b = 0; b < epd_convert::kRowBytes; b++) {
                if (planes.red[row * epd_convert::kRowBytes + b] != 0xFF) fail("red in a black-and-white picture");
            }
        }
    }
    return 0;
}
