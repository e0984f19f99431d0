// What text layout needs to know of characters beyond their glyphs: where a grapheme ends,
// where a line may break, which characters are right-to-left, draw nothing or need no font.
// Categories and scripts come from HarfBuzz's Unicode tables, bidi classes from FriBiDi; the
// small tables here are this library's own.
#ifndef EPD_TEXT_UNICODE_H
#define EPD_TEXT_UNICODE_H

#include <stdint.h>

namespace epd_text {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kEllipsis = 0x2026;

// Decodes UTF-8 bytes [0, length) into code points with the byte offset each starts at (a
// malformed byte is one U+FFFD). `points` and `offsets` hold at least `length` entries;
// returns how many code points were stored.
uint32_t decode_utf8(const char *text, uint32_t length, uint32_t *points, uint32_t *offsets);

// Whether a grapheme cluster boundary lies between code points points[i - 1] and points[i]
// (extended grapheme clusters, without the rarely met prepend class). i == 0 and i == count
// are always boundaries.
bool grapheme_boundary(const uint32_t *points, uint32_t count, uint32_t i);

// Whether a line may start at points[i] (0 < i < count): after spaces, dashes and hyphens,
// zero-width spaces, and between ideographs, never inside a grapheme.
bool break_opportunity(const uint32_t *points, uint32_t count, uint32_t i);

// A character that ends a line wherever it stands (line feed, line and paragraph separator).
bool hard_break(uint32_t c);
// A space a broken line drops at its end.
bool breaking_space(uint32_t c);
// Control characters and format characters that show nothing and need no glyph.
bool invisible(uint32_t c);
// Whether a character is strong right-to-left or an Arabic number, or a bidi control: a
// line holding none is laid out left to right without the bidi algorithm.
bool needs_bidi(uint32_t c);

}  // namespace epd_text

#endif
