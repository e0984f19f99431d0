// A font file at one pixel size: its FreeType face, the HarfBuzz font that shapes with it,
// its rendered glyphs, and the box drawn for a character it cannot show. Each face has its
// FreeType library of its own, so faces share nothing and the core keeps no global state;
// one face is used by one thread at a time.
#ifndef EPD_TEXT_FONT_FACE_H
#define EPD_TEXT_FONT_FACE_H

#include <stddef.h>
#include <stdint.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "epd_glyph_cache.h"

namespace epd_text {

// FreeType's 26.6 fixed point to whole pixels, rounded as Pillow rounds (half up).
// Held within a range no canvas comes near, so that sums of them cannot overflow.
inline int32_t pixels(int64_t v)
{
    const int64_t p = (v + 32) >> 6;  // arithmetic shift: floor, also below zero
    return (int32_t)(p > (1 << 24) ? (1 << 24) : p < -(1 << 24) ? -(1 << 24)
                                                                : p);
}

class FontFace {
public:
    static constexpr int32_t kLargest = 1024;  // pixels: larger glyphs cover no canvas

    // Opens a font file (a regular file: a FIFO or device is refused without being read)
    // or a font in memory (copied), at pixel_size: a scalable font at that size, a bitmap
    // font at its strike nearest to it; face_index picks a face of a collection. 0 or a
    // negative EPD_E_... code.
    static int open_file(const char *path, int32_t pixel_size, FontFace **face,
                         int32_t face_index = 0);
    static int open_memory(const void *data, size_t size, int32_t pixel_size, FontFace **face);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    bool has(uint32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }
    hb_font_t *hb() const { return hb_; }

    // In pixels: the ascender (where y of the "la" anchor lies above the baseline), the
    // distance from one baseline to the next, the widest advance.
    int32_t ascender() const { return pixels(face_->size->metrics.ascender); }
    int32_t line_height() const;
    int32_t widest() const { return pixels(face_->size->metrics.max_advance); }

    // The glyph rendered 1-bit as Pillow renders it for a mode "1" image (FreeType's
    // monochrome hinting and rasteriser), from the cache after the first time. False when
    // it cannot be rendered (drawn as nothing).
    bool glyph(uint32_t index, GlyphBitmap *out);
    // Whether glyph 0, the font's own sign for a missing character, shows anything.
    bool notdef_inked();
    // The box drawn for a missing character when the font's own sign is blank, and its
    // advance in 26.6.
    GlyphBitmap box() const;
    int32_t box_advance() const { return box_advance_; }

    uint32_t cached_glyphs() const { return cache_.size(); }
    // EPD_NOTE_FONT_SIZE, EPD_NOTE_COLOUR_FONT: what the face cannot draw as it was asked.
    uint32_t notes() const { return notes_; }

private:
    FontFace() = default;
    int start(int32_t pixel_size);
    int choose_size(int32_t pixel_size);
    void make_box(int32_t ppem);

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t *hb_ = nullptr;
    uint8_t *data_ = nullptr;  // a font from memory: the face reads this copy
    GlyphCache cache_;
    int notdef_ = -1;  // glyph 0 inked: unknown (-1), no, yes
    Scratch<uint8_t> box_bits_;
    uint32_t box_width_ = 0;
    uint32_t box_rows_ = 0;
    int32_t box_advance_ = 0;
    uint32_t notes_ = 0;
};

}  // namespace epd_text

#endif
