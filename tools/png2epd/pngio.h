// Reading and writing PNG pictures for the panel tools.
//
// decode_png() takes any bytes at all (a file, a network buffer, a fuzzer's input) and either
// gives back 8-bit RGBA pixels or says in one line why it could not. It never prints, never
// aborts, and refuses pictures too large to be worth allocating before it allocates them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngio {

// Refused before any pixel memory is allocated.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 32u * 1024u * 1024u;  // 128 MiB of RGBA
// Files larger than this are not read at all.
constexpr uint64_t kMaxFileBytes = 256u * 1024u * 1024u;

struct Rgba {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, row by row, R G B A

    const uint8_t *at(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 4]; }
    uint8_t *at(uint32_t x, uint32_t y) { return &pixels[(size_t(y) * width + x) * 4]; }
};

// Decodes a whole PNG from memory: any colour type and bit depth, interlaced or not, with
// transparency turned into an alpha channel. On failure returns false, leaves `out` empty and
// puts one line (no newline) into `error`.
bool decode_png(const uint8_t *data, size_t size, Rgba &out, std::string &error);

// Reads a file into memory (up to kMaxFileBytes) and decodes it.
bool read_png_file(const std::string &path, Rgba &out, std::string &error);

// Writes 8-bit RGBA pixels as an RGB PNG (alpha dropped) or, with `keep_alpha`, RGBA.
bool write_png_file(const std::string &path, const Rgba &image, std::string &error,
                    bool keep_alpha = false);

}  // namespace pngio
