// PNG through libpng: any PNG into 8-bit RGBA, and RGBA out as a PNG (the simplified API).
//
// decode_png() takes any bytes at all (a file, standard input, a fuzzer's input) and either
// gives back the pixels or says in one line why it could not. It never prints, never aborts,
// and refuses pictures too large to be worth allocating before it allocates them.
#pragma once

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"

namespace epd_image {

inline bool looks_like_png(const uint8_t *data, size_t size)
{
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

namespace detail {

// Where libpng reads from and where its complaint goes. Plain data only: libpng leaves the
// reading functions by longjmp, so nothing with a destructor may live in those frames.
struct Source {
    const uint8_t *data;
    size_t size;
    size_t offset;
    char message[160];
    char warning[96];  // libpng often says what was wrong in a warning before its error
};

inline void on_error(png_structp png, png_const_charp text)
{
    Source *src = static_cast<Source *>(png_get_error_ptr(png));
    if (src->message[0] == '\0') {
        std::snprintf(src->message, sizeof src->message, src->warning[0] ? "%s (%s)" : "%s",
                      text ? text : "bad PNG data", src->warning);
    }
    png_longjmp(png, 1);
}

inline void on_warning(png_structp png, png_const_charp text)
{
    // Ancillary-chunk oddities (a bad gamma, a stray text chunk) do not stop the picture;
    // the last one is kept to explain an error that follows.
    Source *src = static_cast<Source *>(png_get_error_ptr(png));
    std::snprintf(src->warning, sizeof src->warning, "%s", text ? text : "");
}

inline void on_read(png_structp png, png_bytep out, png_size_t length)
{
    Source *src = static_cast<Source *>(png_get_io_ptr(png));
    if (length > src->size - src->offset) {
        std::snprintf(src->message, sizeof src->message,
                      "truncated PNG: the data ends after %zu bytes", src->size);
        png_longjmp(png, 1);
    }
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// Reads the chunks up to the pixels. Returns false on a libpng error.
inline bool read_header(png_structp png, png_infop info, uint32_t *width, uint32_t *height)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

// Sets the conversions to 8-bit RGBA; libpng allocates its row buffers here, so only once
// the size has been accepted. Returns false on a libpng error.
inline bool set_rgba(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Whether `size` bytes of PNG can hold the rows the header claims: deflate packs at most
// 1032 bytes into one (a run of 258 repeated bytes in two bits, about), so a header that
// claims more than that is a lie, and the picture is refused before its memory is taken.
inline bool data_can_hold(png_structp png, png_infop info, size_t size)
{
    const uint64_t bits = uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info);
    const uint64_t row = 1 + (uint64_t(png_get_image_width(png, info)) * bits + 7) / 8;  // with its filter byte
    return row * png_get_image_height(png, info) <= uint64_t(size) * 1032;
}

inline bool read_rows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace detail

// Decodes a whole PNG from memory: any colour type and bit depth, interlaced or not, with
// transparency as alpha. On failure returns false, leaves `out` empty and puts one line (no
// newline) into `error`. Reading goes through libpng's row interface: the simplified API
// of libpng 1.6.39 gives some 16-bit interlaced pictures rows from the wrong place.
inline bool decode_png(const uint8_t *data, size_t size, Rgba &out, std::string &error)
{
    out = Rgba{};
    error.clear();
    if (size == 0 || data == nullptr) {
        error = "not a PNG: the data is empty";
        return false;
    }
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG: the data does not start with the PNG signature";
        return false;
    }

    detail::Source src{data, size, 0, {0}, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, detail::on_error, detail::on_warning);
    if (!png) {
        error = "cannot start the PNG decoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "cannot start the PNG decoder";
        return false;
    }
    png_set_read_fn(png, &src, detail::on_read);
    // Our own limits below give the clearer message; libpng's stay as a backstop for chunks.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, 8u * 1024u * 1024u);

    uint32_t width = 0;
    uint32_t height = 0;
    bool ok = detail::read_header(png, info, &width, &height);
    if (ok) {
        const uint64_t pixels = uint64_t(width) * height;
        if (width == 0 || height == 0) {
            std::snprintf(src.message, sizeof src.message, "the picture has no pixels (%u x %u)",
                          width, height);
            ok = false;
        } else if (width > kMaxSide || height > kMaxSide || pixels > kMaxPixels) {
            std::snprintf(src.message, sizeof src.message,
                          "picture too large: %u x %u (the limit is %u x %u and %llu pixels)",
                          width, height, kMaxSide, kMaxSide,
                          static_cast<unsigned long long>(kMaxPixels));
            ok = false;
        } else if (!detail::data_can_hold(png, info, size)) {
            std::snprintf(src.message, sizeof src.message,
                          "picture too large for its data: the header claims %u x %u pixels, which %zu "
                          "bytes cannot hold",
                          width, height, size);
            ok = false;
        } else if (!detail::set_rgba(png, info)) {
            ok = false;
        } else if (png_get_rowbytes(png, info) != size_t(width) * 4) {
            std::snprintf(src.message, sizeof src.message, "unsupported PNG pixel format");
            ok = false;
        }
    }
    if (ok) {
        out.width = width;
        out.height = height;
        out.pixels.assign(size_t(width) * height * 4, 0);
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; y++) {
            rows[y] = out.at(0, y);
        }
        ok = detail::read_rows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = Rgba{};
        error = src.message[0] ? src.message : "bad PNG data";
    }
    return ok;
}

// How encode_png stores the pixels: the formats of the simplified API.
enum class PngFormat {
    Rgb,        // 8-bit RGB, alpha dropped
    Rgba,       // 8-bit RGBA
    Gray,       // 8-bit grey (from the red channel)
    GrayAlpha,  // 8-bit grey and alpha
    Rgba16,     // 16-bit linear RGBA
    Palette,    // a colour map of the picture's colours (at most 256), transparency kept
};

// Encodes RGBA pixels as a PNG. Returns false (one line in `error`) when libpng refuses, or
// for Palette when the picture has more than 256 colours.
inline bool encode_png(const Rgba &picture, std::vector<uint8_t> &bytes, std::string &error,
                       PngFormat format = PngFormat::Rgb)
{
    bytes.clear();
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != size_t(picture.width) * picture.height * 4) {
        error = "nothing to write: the picture is empty";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> colour_map;
    const size_t count = size_t(picture.width) * picture.height;
    switch (format) {
    case PngFormat::Rgb:
    case PngFormat::Rgba:
        image.format = PNG_FORMAT_RGBA;
        buffer = picture.pixels;
        if (format == PngFormat::Rgb) {
            image.format = PNG_FORMAT_RGB;
            buffer.resize(count * 3);
            for (size_t i = 0; i < count; i++) {
                std::memcpy(&buffer[i * 3], &picture.pixels[i * 4], 3);
            }
        }
        break;
    case PngFormat::Gray:
    case PngFormat::GrayAlpha: {
        const size_t channels = format == PngFormat::Gray ? 1 : 2;
        image.format = format == PngFormat::Gray ? PNG_FORMAT_GRAY : PNG_FORMAT_GA;
        buffer.resize(count * channels);
        for (size_t i = 0; i < count; i++) {
            buffer[i * channels] = picture.pixels[i * 4];
            if (channels == 2) buffer[i * 2 + 1] = picture.pixels[i * 4 + 3];
        }
        break;
    }
    case PngFormat::Rgba16: {
        // Linear, premultiplied: what the simplified API takes for 16-bit data.
        image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
        buffer.resize(count * 8);
        for (size_t i = 0; i < count; i++) {
            const double alpha = picture.pixels[i * 4 + 3] / 255.0;
            uint16_t v[4];
            for (int c = 0; c < 3; c++) {
                const double s = picture.pixels[i * 4 + c] / 255.0;
                const double linear = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
                v[c] = uint16_t(linear * alpha * 65535.0 + 0.5);
            }
            v[3] = uint16_t(alpha * 65535.0 + 0.5);
            std::memcpy(&buffer[i * 8], v, 8);
        }
        break;
    }
    case PngFormat::Palette: {
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        buffer.resize(count);
        for (size_t i = 0; i < count; i++) {
            const uint8_t *p = &picture.pixels[i * 4];
            size_t entry = 0;
            while (entry < colour_map.size() / 4 && std::memcmp(&colour_map[entry * 4], p, 4) != 0) {
                entry++;
            }
            if (entry == colour_map.size() / 4) {
                if (entry == 256) {
                    error = "more than 256 colours for a palette PNG";
                    return false;
                }
                colour_map.insert(colour_map.end(), p, p + 4);
            }
            buffer[i] = uint8_t(entry);
        }
        image.colormap_entries = png_uint_32(colour_map.size() / 4);
        break;
    }
    }
    png_alloc_size_t size = 0;
    const void *map = colour_map.empty() ? nullptr : colour_map.data();
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer.data(), 0, map)) {
        error = std::string("cannot encode the PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, buffer.data(), 0, map)) {
        error = std::string("cannot encode the PNG: ") + image.message;
        bytes.clear();
        png_image_free(&image);
        return false;
    }
    bytes.resize(size);
    png_image_free(&image);
    return true;
}

}  // namespace epd_image
