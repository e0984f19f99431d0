// A loaded font's rendered glyphs, kept so that a glyph is rendered once however often it is
// drawn: glyph index to a 1-bit bitmap (rows of whole bytes, most significant bit leftmost)
// with its place against the pen, as FreeType renders it.
#ifndef EPD_TEXT_GLYPH_CACHE_H
#define EPD_TEXT_GLYPH_CACHE_H

#include <stdint.h>

#include "epd_scratch.h"

namespace epd_text {

struct GlyphBitmap {
    const uint8_t *bits;  // rows * pitch bytes; valid until the cache is next changed
    int32_t left;         // first column, right of the pen
    int32_t top;          // first row, above the baseline
    uint32_t width;
    uint32_t rows;
    uint32_t pitch;
    bool inked;  // any bit set
    // The glyph's control box grid-fitted outwards (FreeType's pixel box), which can reach
    // a row or column beyond the rendered bitmap: Pillow lays lines out by it.
    int32_t box_left;
    int32_t box_top;
};

class GlyphCache {
public:
    // Past this many bytes of bitmaps the cache starts afresh, so a font that draws many
    // thousands of different glyphs (CJK) stays bounded.
    static constexpr uint32_t kMostBytes = 4u << 20;

    // The glyph if it is cached.
    bool find(uint32_t glyph, GlyphBitmap *out) const;
    // Keeps a copy of a rendered bitmap whose row r starts at rows + r * stride (stride may
    // be negative, as FreeType's pitch) with `bits_per_pixel` 1 or 8; returns the cached
    // copy. False when memory ran out (then nothing is kept).
    bool add(uint32_t glyph, const uint8_t *rows, int32_t stride, int bits_per_pixel,
             uint32_t width, uint32_t height, int32_t left, int32_t top, int32_t box_left,
             int32_t box_top, GlyphBitmap *out);
    uint32_t size() const { return count_; }

private:
    struct Entry {
        uint32_t glyph_plus_one;  // 0: empty
        uint32_t offset;
        int32_t left;
        int32_t top;
        uint32_t width;
        uint32_t rows;
        int32_t box_left;
        int32_t box_top;
        uint8_t inked;
    };
    bool grow_table();
    void forget_all();
    GlyphBitmap view(const Entry &e) const;
    uint32_t slot_of(uint32_t glyph) const;

    Scratch<Entry> table_;
    uint32_t slots_ = 0;  // a power of two, or 0
    uint32_t count_ = 0;
    Scratch<uint8_t> bytes_;
    uint32_t used_ = 0;
};

}  // namespace epd_text

#endif
