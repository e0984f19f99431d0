// The pictures' C interface: the converter's pictures as objects, packed in the canvas's
// layout and drawn through the core's canvases.
#include "epd_picture.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "conversion_options.h"
#include "convert.h"
#include "picture_input.h"

// Turns an image file or a caller's pixels into a picture object holding the panel's packed
// planes, and draws such objects on canvases. Both sources take one path: options_of checks the
// option text and size, the pixels become RGBA, close_size fills in a missing side, and
// make_picture separates the inks and packs the rows. The entry points that convert or parse run
// inside guarded, which turns exceptions into error codes and fills in the reason. The canvas is
// built over the memory of bw and red, so neither vector may be resized or replaced while the
// canvas lives.
struct EpdPicture {
    std::vector<uint8_t> bw, red;  // the planes of `canvas`, rows of the picture
    EpdCanvas *canvas = nullptr;   // unturned, over bw and red
    std::string note;
};

namespace {

// A null buffer or a zero size means the caller wants no text. Longer text is cut to fit, and
// snprintf still ends it with a zero byte.
void say(char *why, uint32_t why_size, const std::string &text)
{
    if (why != nullptr && why_size > 0) std::snprintf(why, why_size, "%s", text.c_str());
}

// The options from their text; a given size goes with them. EPD_OK or the error.
int options_of(const char *text, int32_t width, int32_t height, epd_convert::Options &options, std::string &why)
{
    if (!epd_convert::parse_option_text(text, options, why)) return EPD_E_OPTION;
    if (width < 0 || height < 0 || width > EPD_CANVAS_MAX_SIDE || height > EPD_CANVAS_MAX_SIDE) {
        why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels (each side 0 to " + std::to_string(EPD_CANVAS_MAX_SIDE) + ")";
        return EPD_E_CANVAS_SIZE;
    }
    // A side of 0 is still open, so the conflict arises only once at least one side is given; with
    // 0 x 0 the portrait option stands.
    if ((width > 0 || height > 0) && options.portrait) {
        why = "--portrait chooses the panel's size, and this picture has a size of its own";
        return EPD_E_OPTION;
    }
    // Set after parsing, so the caller's size, zeros included, replaces whatever the options held.
    options.width = width;
    options.height = height;
    return EPD_OK;
}

// What the decoder must keep for a picture of which one side may still be open.
epd_convert::DecodeNeed need_of(const epd_convert::Options &options)
{
    if (options.width > 0 && options.height > 0) return epd_convert::need_for(options);
    if (options.width == 0 && options.height == 0) return epd_convert::need_for(options);
    // One side given: that side's pixels decide (a crop to a line of it counts just them).
    epd_convert::DecodeNeed need;
    need.width = uint32_t(options.width > 0 ? options.width : 1);
    need.height = uint32_t(options.height > 0 ? options.height : 1);
    need.crop = true;
    need.rotate = options.rotate;
    return need;
}

// An open side from the other and the picture's shape, as it will be turned.
void close_size(epd_convert::Options &options, const epd_image::Rgba &source)
{
    // The two tests are equal when both sides are given or both are open; either way there is
    // nothing to derive here.
    if ((options.width > 0) == (options.height > 0)) return;
    // A quarter turn swaps the sides before the ratio is taken. For a 4000 x 3000 source and a
    // width of 400, the height is 300 unturned, but 400 * 4000 / 3000 = 533 when rotated by 90.
    const bool turned = options.rotate % 180 == 90;
    const double across = turned ? source.height : source.width;
    const double down = turned ? source.width : source.height;
    // Rounds to the nearest pixel and clamps to a size a canvas may have. A 4000 x 2 strip at
    // width 100 works out at 0.05, which rounds to 0 and is raised to 1.
    auto side = [](double v) {
        const long n = long(v + 0.5);
        return int(n < 1 ? 1 : n > EPD_CANVAS_MAX_SIDE ? EPD_CANVAS_MAX_SIDE
                                                       : n);
    };
    if (options.width > 0) options.height = side(options.width * down / across);
    else options.width = side(options.height * across / down);
}

// The picture object for a converted picture.
int make_picture(const epd_image::Rgba &source, const epd_convert::Options &options, EpdPicture **out)
{
    epd_convert::Notes notes;
    const epd_convert::Picture converted = epd_convert::separate(source, options, &notes);
    epd_convert::RowPlanes planes = epd_convert::pack_rows(converted);
    EpdPicture *p = new EpdPicture;
    // The planes move to their final home before the canvas is given their addresses; pointers
    // taken from the local planes would not be tied to the object's own vectors.
    p->bw = std::move(planes.bw);
    p->red = std::move(planes.red);
    p->note = notes.warning;
    // The size comes from the converted picture, not from the options, whose sides are both still
    // 0 when the caller left both open.
    const int made = epd_canvas_new_over(p->bw.data(), p->red.data(), uint32_t(p->bw.size()), converted.width,
                                         converted.height, EPD_PORTRAIT, &p->canvas);
    if (made != EPD_OK) {
        // No picture is handed out on this path: *out is written only after the canvas exists.
        delete p;
        return made;
    }
    *out = p;
    return EPD_OK;
}

// Pixels of the caller's as RGBA. EPD_OK or the error.
int rgba_of(const uint8_t *pixels, int32_t width, int32_t height, int32_t stride, EpdPixelFormat format,
            epd_image::Rgba &out, std::string &why)
{
    // The format's numeric value is used directly as its bytes per pixel: 1 for grey, 3 for RGB, 4
    // for RGBA.
    const int channels = int(format);
    if (pixels == nullptr || (channels != 1 && channels != 3 && channels != 4)) {
        why = pixels == nullptr ? "no pixels" : "a pixel format other than grey, RGB or RGBA";
        return pixels == nullptr ? EPD_E_ARGUMENT : EPD_E_RANGE;
    }
    // Refusing empty sides here also keeps close_size from dividing by zero.
    if (width <= 0 || height <= 0 || !epd_image::within_limits(uint64_t(width), uint64_t(height))) {
        why = "pixels of " + std::to_string(width) + " x " + std::to_string(height) +
              " (each side 1 to " + std::to_string(epd_image::kMaxSide) + ")";
        return EPD_E_CANVAS_SIZE;
    }
    // Compared in 64 bits so that width times channels cannot overflow. 100 RGB pixels need a
    // stride of at least 300; a larger one is fine, its padding being skipped, and a negative one
    // is refused.
    if (int64_t(stride) < int64_t(width) * channels) {
        why = "rows of " + std::to_string(stride) + " bytes cannot hold " + std::to_string(width) + " pixels";
        return EPD_E_RANGE;
    }
    out = epd_image::Rgba(uint32_t(width), uint32_t(height));
    for (int32_t y = 0; y < height; y++) {
        const uint8_t *p = pixels + size_t(y) * size_t(stride);
        uint8_t *o = out.at(0, uint32_t(y));
        for (int32_t x = 0; x < width; x++, p += channels, o += 4) {
            o[0] = p[0];
            // Grey is repeated in all three colours, and formats without alpha become opaque.
            o[1] = channels == 1 ? p[0] : p[1];
            o[2] = channels == 1 ? p[0] : p[2];
            o[3] = channels == 4 ? p[3] : 255;
        }
    }
    return EPD_OK;
}

// Expects `picture` to be non-null, which its callers see to. Options are checked before pixels,
// so when both are bad the option error is the one reported.
int from_pixels(const uint8_t *pixels, int32_t pixel_width, int32_t pixel_height, int32_t stride,
                EpdPixelFormat format, int32_t width, int32_t height, const char *options, EpdPicture **picture,
                std::string &why)
{
    epd_convert::Options o;
    int e = options_of(options, width, height, o, why);
    epd_image::Rgba source;
    if (e == EPD_OK) e = rgba_of(pixels, pixel_width, pixel_height, stride, format, source, why);
    if (e != EPD_OK) return e;
    close_size(o, source);
    return make_picture(source, o, picture);
}

// Runs `body` (returning an error code, with `why` set on failure) with the C interface's
// promises kept: no exception leaves, `why` is said on failure.
template <typename Body>
int guarded(char *why, uint32_t why_size, Body body)
{
    // Declared outside the try block so that the handlers can replace the text and the code after
    // them can read it.
    std::string text;
    int e;
    try {
        e = body(text);
    } catch (const std::bad_alloc &) {
        e = EPD_E_NO_MEMORY;
        text = "out of memory";
    } catch (...) {
        e = EPD_E_ARGUMENT;
        text = "the conversion failed";
    }
    // Failures that leave no text get the general wording of their error code. On success the
    // caller's buffer is left untouched.
    if (e != EPD_OK) say(why, why_size, text.empty() ? epd_error_text(e) : text);
    return e;
}

}  // namespace

int epd_picture_load(const char *path, int32_t width, int32_t height, const char *options,
                     EpdPicture **picture, char *why, uint32_t why_size)
{
    return guarded(why, why_size, [&](std::string &text) {
        if (picture == nullptr || path == nullptr) return EPD_E_ARGUMENT;
        *picture = nullptr;
        // From here on, a failure leaves the caller with a null picture.
        epd_convert::Options o;
        const int e = options_of(options, width, height, o, text);
        if (e != EPD_OK) return e;
        epd_convert::Decoded decoded;
        epd_convert::ReadFailure failure = epd_convert::ReadFailure::None;
        // Decoding comes before close_size, because an open side can only be worked out from the
        // decoded picture's shape.
        if (!epd_convert::read_picture(path, need_of(o), decoded, text, &failure)) {
            text = (std::string(path) == "-" ? std::string("standard input") : std::string(path)) + ": " + text;
            // Only a failure marked as the file's own gives EPD_E_FILE; other read failures count
            // as a bad picture.
            return failure == epd_convert::ReadFailure::File ? EPD_E_FILE : EPD_E_PICTURE;
        }
        close_size(o, decoded.pixels);
        return make_picture(decoded.pixels, o, picture);
    });
}

int epd_picture_from_pixels(const uint8_t *pixels, int32_t pixel_width, int32_t pixel_height,
                            int32_t stride, EpdPixelFormat format, int32_t width, int32_t height,
                            const char *options, EpdPicture **picture, char *why, uint32_t why_size)
{
    // The pixels are copied to RGBA during the call, so the caller may release them once it
    // returns.
    return guarded(why, why_size, [&](std::string &text) {
        if (picture == nullptr) return EPD_E_ARGUMENT;
        *picture = nullptr;
        return from_pixels(pixels, pixel_width, pixel_height, stride, format, width, height, options, picture,
                           text);
    });
}

void epd_picture_free(EpdPicture *picture)
{
    if (picture == nullptr) return;
    // The canvas goes first, while the planes it lies over still exist.
    epd_canvas_free(picture->canvas);
    delete picture;
}

int32_t epd_picture_width(const EpdPicture *picture)
{
    // The error code shares the return value with the width, so callers must tell the two apart.
    return picture == nullptr ? EPD_E_ARGUMENT : epd_canvas_width(picture->canvas);
}

int32_t epd_picture_height(const EpdPicture *picture)
{
    return picture == nullptr ? EPD_E_ARGUMENT : epd_canvas_height(picture->canvas);
}

int epd_picture_get(const EpdPicture *picture, int32_t x, int32_t y)
{
    return picture == nullptr ? EPD_E_ARGUMENT : epd_canvas_get(picture->canvas, x, y);
}

const char *epd_picture_note(const EpdPicture *picture)
{
    // The text belongs to the picture and must not be used after epd_picture_free.
    return picture == nullptr ? "" : picture->note.c_str();
}

int epd_canvas_picture(EpdCanvas *canvas, int32_t x, int32_t y, const EpdPicture *picture)
{
    if (picture == nullptr) return EPD_E_ARGUMENT;
    return epd_canvas_draw(canvas, x, y, picture->canvas, 1);
}

int epd_convert_pixels(const uint8_t *pixels, int32_t pixel_width, int32_t pixel_height, int32_t stride,
                       EpdPixelFormat format, const char *options, int32_t width, int32_t height,
                       EpdRotation rotation, uint8_t *bw, uint8_t *red, uint32_t plane_bytes, char *why,
                       uint32_t why_size)
{
    return guarded(why, why_size, [&](std::string &text) {
        // Both sides are required here, unlike for a picture object, so close_size has nothing to
        // fill in.
        if (width <= 0 || height <= 0) {
            text = "planes of a canvas of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
            return EPD_E_CANVAS_SIZE;
        }
        EpdCanvas *target = nullptr;
        // The target lies over the caller's planes, so drawing on it writes the result. It carries
        // the rotation, while the picture's own canvas stays unturned. Making it first means that
        // planes it refuses cost no conversion.
        int e = epd_canvas_new_over(bw, red, plane_bytes, width, height, rotation, &target);
        if (e != EPD_OK) return e;
        EpdPicture *picture = nullptr;
        e = from_pixels(pixels, pixel_width, pixel_height, stride, format, width, height, options, &picture, text);
        if (e == EPD_OK) {
            // Clearing waits until the conversion has succeeded, so an error from from_pixels does
            // not wipe the caller's planes.
            epd_canvas_clear(target, EPD_WHITE);
            e = epd_canvas_picture(target, 0, 0, picture);
        }
        // Still null if from_pixels returned an error, which epd_picture_free accepts.
        epd_picture_free(picture);
        epd_canvas_free(target);
        return e;
    });
}

int epd_picture_check_options(const char *options, char *why, uint32_t why_size)
{
    return guarded(why, why_size, [&](std::string &text) {
        epd_convert::Options o;
        // Only the text is parsed and the result is dropped. Text with --portrait can pass here
        // and still be refused by options_of when a size is given with it.
        return epd_convert::parse_option_text(options, o, text) ? EPD_OK : EPD_E_OPTION;
    });
}
