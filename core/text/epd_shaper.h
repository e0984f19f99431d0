// Shaping one line: characters to positioned glyphs through a chain of fonts. Each grapheme
// takes the first font of the chain that has all of it; the bidi algorithm (FriBiDi) gives
// each character its level, the line is cut into runs of one level, font and script, the
// runs are put in visual order, and HarfBuzz shapes each, as Pillow's layout with libraqm
// does for one font.
#ifndef EPD_TEXT_SHAPER_H
#define EPD_TEXT_SHAPER_H

#include <stdint.h>

#include <fribidi.h>
#include <hb.h>

#include "epd_font_face.h"
#include "epd_scratch.h"

namespace epd_text {

// The longest chain of fonts a line is shaped through.
constexpr uint32_t kMostFaces = 16;

struct ShapedGlyph {
    FontFace *face;
    uint32_t index;    // the glyph in its face
    int64_t pen;       // 26.6 pen position, from the line's start
    int64_t x;         // the pen position plus the glyph's offset
    int64_t y;         // 26.6 offset above the baseline
    uint32_t cluster;  // the byte of the text the glyph's cluster starts at
    uint32_t point;    // the code point its cluster starts at
    int64_t advance;   // 26.6
    bool box;          // a missing character drawn as the face's box
};

// Paragraph direction: from the first strong character, or as given.
enum class Direction {
    Auto,
    LeftToRight,
    RightToLeft
};

class Shaper {
public:
    Shaper() = default;
    Shaper(const Shaper &) = delete;
    Shaper &operator=(const Shaper &) = delete;
    ~Shaper();

    // Shapes code points [0, count) whose bytes start at offsets[i], through the chain.
    // False when memory ran out.
    bool shape(FontFace *const *chain, uint32_t faces, const uint32_t *points,
               const uint32_t *offsets, uint32_t count, Direction direction);

    const ShapedGlyph *glyphs() const { return glyphs_.data(); }
    uint32_t glyph_count() const { return glyph_count_; }
    int64_t advance() const { return advance_; }   // 26.6
    uint32_t missing() const { return missing_; }  // characters no font of the chain has
    bool right_to_left() const { return rtl_; }    // the paragraph's direction

    // The direction of the paragraph of points [0, count): from its first strong character.
    static Direction paragraph_direction(const uint32_t *points, uint32_t count);

private:
    struct Run {
        uint32_t start;
        uint32_t length;
        FriBidiLevel level;
        uint8_t face;
        hb_script_t script;
    };
    bool prepare(uint32_t count);
    static bool covers(const FontFace *face, const uint32_t *points, uint32_t a, uint32_t b);
    void choose_faces(FontFace *const *chain, uint32_t faces, const uint32_t *points, uint32_t count);
    void resolve_scripts(const uint32_t *points, uint32_t count);
    bool resolve_levels(const uint32_t *points, uint32_t count, Direction direction);
    uint32_t make_runs(uint32_t count);
    void visual_order(uint32_t runs);
    bool shape_run(const Run &run, FontFace *face, const uint32_t *offsets, uint32_t count);

    hb_buffer_t *buffer_ = nullptr;
    Scratch<uint32_t> points_;  // as shaped: controls shown as nothing
    Scratch<uint8_t> face_of_;
    Scratch<hb_script_t> script_;
    Scratch<FriBidiCharType> types_;
    Scratch<FriBidiBracketType> brackets_;
    Scratch<FriBidiLevel> levels_;
    Scratch<Run> runs_;
    Scratch<ShapedGlyph> glyphs_;
    uint32_t glyph_count_ = 0;
    int64_t advance_ = 0;
    uint32_t missing_ = 0;
    bool rtl_ = false;
};

}  // namespace epd_text

#endif
