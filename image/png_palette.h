// Palette PNGs: a picture of a few colours, each pixel an index into its palette, encoded in
// one pass at the fewest bits a pixel (1, 2, 4 or 8) and scaled up on the way; and a walk
// over a PNG's chunks, for the animation that reuses a frame's compressed pixels.
#pragma once

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "palette.h"

namespace epd_image {

// One byte a pixel, row by row: index into `palette` (at most 256 colours).
struct IndexedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> index;
};

// How hard zlib works on a palette PNG: the frames of a run are written on every refresh,
// so speed counts more than the last few hundred bytes (at the default, 6, a frame of the
// demo at scale 3 takes about three times as long for a fifth less).
constexpr int kPaletteCompressionLevel = 2;

namespace detail {

struct PaletteSink {
    std::vector<uint8_t> *bytes;
    char message[160];
};

inline void palette_on_error(png_structp png, png_const_charp text)
{
    PaletteSink *sink = static_cast<PaletteSink *>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", text ? text : "libpng failed");
    png_longjmp(png, 1);
}

inline void palette_on_warning(png_structp, png_const_charp) {}

inline void palette_on_write(png_structp png, png_bytep data, png_size_t length)
{
    PaletteSink *sink = static_cast<PaletteSink *>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

inline void palette_on_flush(png_structp) {}

inline int bits_for(size_t colours)
{
    return colours <= 2 ? 1 : colours <= 4 ? 2
                          : colours <= 16  ? 4
                                           : 8;
}

// A source pixel's bits repeated `scale` times, for each index, where they fit in a word.
struct ScaledPatterns {
    bool fit = false;
    uint32_t pixel_bits = 0;
    uint64_t of[256] = {};
};

inline void make_patterns(uint32_t scale, int bits, ScaledPatterns &patterns)
{
    patterns.pixel_bits = uint32_t(bits) * scale;
    patterns.fit = patterns.pixel_bits <= 56;
    if (!patterns.fit) return;
    for (uint32_t v = 0; v < (1u << bits); v++) {
        uint64_t pattern = 0;
        for (uint32_t k = 0; k < scale; k++) pattern = (pattern << bits) | v;
        patterns.of[v] = pattern;
    }
}

// Packs one source row, each pixel repeated `scale` times, at `bits` a pixel, MSB first.
inline void pack_scaled_row(const uint8_t *indices, uint32_t width, uint32_t scale, int bits,
                            const ScaledPatterns &patterns, uint8_t *out)
{
    uint64_t acc = 0;
    uint32_t held = 0;  // bits in acc not yet stored
    const uint8_t mask = uint8_t((1u << bits) - 1);
    for (uint32_t x = 0; x < width; x++) {
        const uint8_t v = indices[x] & mask;
        if (patterns.fit) {
            acc = (acc << patterns.pixel_bits) | patterns.of[v];
            held += patterns.pixel_bits;
        } else {
            for (uint32_t k = 0; k < scale; k++) {
                acc = (acc << bits) | v;
                held += uint32_t(bits);
                while (held >= 8) {
                    held -= 8;
                    *out++ = uint8_t(acc >> held);
                }
            }
        }
        while (held >= 8) {
            held -= 8;
            *out++ = uint8_t(acc >> held);
        }
    }
    if (held > 0) *out = uint8_t(acc << (8 - held));
}

// libpng leaves by longjmp: only plain data in this frame.
inline bool write_palette_png(png_structp png, png_infop info, const IndexedPicture &picture,
                              uint32_t scale, int bits, const ScaledPatterns &patterns,
                              uint8_t *row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, picture.width * scale, picture.height * scale, bits,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (size_t i = 0; i < picture.palette.size(); i++) {
        colours[i] = png_color{picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    }
    png_set_PLTE(png, info, colours, int(picture.palette.size()));
    png_set_compression_level(png, kPaletteCompressionLevel);
    // No filter: zlib finds a scaled row's repeats by itself, faster than libpng filters them.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    // Every index was checked against the palette once, before; libpng would check each
    // pixel of every scaled row again.
    png_set_check_for_invalid_index(png, -1);
    png_write_info(png, info);
    for (uint32_t y = 0; y < picture.height; y++) {
        pack_scaled_row(&picture.index[size_t(y) * picture.width], picture.width, scale, bits,
                        patterns, row);
        for (uint32_t k = 0; k < scale; k++) png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace detail

// Encodes `picture` with each pixel `scale` x `scale` (1-16) as a palette PNG. Returns false
// with one line in `error` for an empty picture, a palette of no or more than 256 colours,
// an index past the palette, or when libpng refuses.
inline bool encode_palette_png(const IndexedPicture &picture, uint32_t scale,
                               std::vector<uint8_t> &bytes, std::string &error)
{
    bytes.clear();
    if (picture.width == 0 || picture.height == 0 ||
        picture.index.size() != size_t(picture.width) * picture.height || scale < 1 ||
        scale > 16) {
        error = "nothing to write: the picture is empty or its scale out of range";
        return false;
    }
    if (picture.palette.empty() || picture.palette.size() > 256) {
        error = "a palette PNG needs 1 to 256 colours";
        return false;
    }
    if (*std::max_element(picture.index.begin(), picture.index.end()) >= picture.palette.size()) {
        error = "a pixel's colour is not in the palette";
        return false;
    }
    const int bits = detail::bits_for(picture.palette.size());
    std::vector<uint8_t> row((size_t(picture.width) * scale * unsigned(bits) + 7) / 8 + 8);
    detail::PaletteSink sink{&bytes, {0}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink,
                                              detail::palette_on_error, detail::palette_on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot start the PNG encoder";
        return false;
    }
    png_set_write_fn(png, &sink, detail::palette_on_write, detail::palette_on_flush);
    detail::ScaledPatterns patterns;
    detail::make_patterns(scale, bits, patterns);
    const bool ok =
        detail::write_palette_png(png, info, picture, scale, bits, patterns, row.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        bytes.clear();
        error = std::string("cannot encode the PNG: ") + sink.message;
    }
    return ok;
}

// One chunk of a PNG: its four-letter type and its data, inside the PNG's bytes.
struct PngChunk {
    char type[5];
    const uint8_t *data;
    uint32_t length;
};

inline uint32_t read_be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks of a whole PNG in order, their CRCs unchecked (the PNG is our own). False for
// bytes that are not a PNG or end inside a chunk.
inline bool png_chunks(const std::vector<uint8_t> &png, std::vector<PngChunk> &chunks)
{
    chunks.clear();
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) return false;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        PngChunk chunk{};
        chunk.length = read_be32(&png[at]);
        std::memcpy(chunk.type, &png[at + 4], 4);
        if (chunk.length > png.size() - at - 12) return false;
        chunk.data = &png[at + 8];
        chunks.push_back(chunk);
        at += 12 + size_t(chunk.length);
    }
    return at == png.size();
}

// The CRC-32 of PNG chunks (ISO 3309), over `data` continuing from `crc` (start with 0).
inline uint32_t png_crc32(uint32_t crc, const uint8_t *data, size_t length)
{
    static const struct Table {
        uint32_t entry[256];
        Table()
        {
            for (uint32_t n = 0; n < 256; n++) {
                uint32_t c = n;
                for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                entry[n] = c;
            }
        }
    } table;
    crc = ~crc;
    for (size_t i = 0; i < length; i++) crc = table.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace epd_image
