// Grapheme boundaries, break opportunities and character classes for text layout.
#include "epd_unicode.h"

#include <fribidi.h>
#include <hb.h>

namespace epd_text {

namespace {

hb_unicode_general_category_t category(uint32_t c)
{
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

bool in(uint32_t c, uint32_t first, uint32_t last)
{
    return c >= first && c <= last;
}

// Marks and joiners that belong to the character before them.
bool extends(uint32_t c)
{
    const hb_unicode_general_category_t g = category(c);
    return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || c == 0x200C || c == 0x200D ||
           in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0020, 0xE007F);
}

bool control(uint32_t c)
{
    return c < 0x20 || in(c, 0x7F, 0x9F) || c == 0x2028 || c == 0x2029;
}

bool pictographic(uint32_t c)
{
    return in(c, 0x2600, 0x27BF) || in(c, 0x1F000, 0x1FAFF);
}

bool regional(uint32_t c)
{
    return in(c, 0x1F1E6, 0x1F1FF);
}

// Hangul syllables and jamo: leading, vowel, trailing, and the precomposed LV and LVT.
enum class Jamo {
    None,
    L,
    V,
    T,
    LV,
    LVT
};

Jamo jamo(uint32_t c)
{
    if (in(c, 0x1100, 0x115F) || in(c, 0xA960, 0xA97C)) return Jamo::L;
    if (in(c, 0x1160, 0x11A7) || in(c, 0xD7B0, 0xD7C6)) return Jamo::V;
    if (in(c, 0x11A8, 0x11FF) || in(c, 0xD7CB, 0xD7FB)) return Jamo::T;
    if (in(c, 0xAC00, 0xD7A3)) return (c - 0xAC00) % 28 == 0 ? Jamo::LV : Jamo::LVT;
    return Jamo::None;
}

bool hangul_joins(Jamo a, Jamo b)
{
    switch (a) {
    case Jamo::L: return b == Jamo::L || b == Jamo::V || b == Jamo::LV || b == Jamo::LVT;
    case Jamo::V:
    case Jamo::LV: return b == Jamo::V || b == Jamo::T;
    case Jamo::T:
    case Jamo::LVT: return b == Jamo::T;
    default: return false;
    }
}

bool ideograph(uint32_t c)
{
    return in(c, 0x2E80, 0x2FFF) || in(c, 0x3040, 0x30FF) || in(c, 0x3400, 0x4DBF) ||
           in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) || in(c, 0x20000, 0x3FFFF);
}

// Punctuation a line must not start with (closing marks, stops) or end with (opening marks).
bool closes(uint32_t c)
{
    switch (c) {
    // clang-format off
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1A:
    case 0xFF1B: case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case 0x3015: case 0x3009:
    case 0x300B: case 0xFF5D: case 0xFF3D: case 0x30FC: case 0x201D: case 0x2019: case ')':
    case ']': case '}': case ',': case '.': case '!': case '?': case ':': case ';':
        // clang-format on
        return true;
    default:
        return false;
    }
}

bool opens(uint32_t c)
{
    switch (c) {
    // clang-format off
    case 0xFF08: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3008: case 0x300A:
    case 0xFF5B: case 0xFF3B: case 0x201C: case 0x2018: case 0x201E: case '(': case '[':
    case '{':
        // clang-format on
        return true;
    default:
        return false;
    }
}

bool letter(uint32_t c)
{
    switch (category(c)) {
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

// A line may break after c, whatever follows (but a space).
bool breaks_after(uint32_t c)
{
    switch (c) {
    case 0x00AD:  // soft hyphen
    case 0x058A:  // Armenian hyphen
    case 0x2010:  // hyphen
    case 0x2012:  // figure dash
    case 0x2013:  // en dash
    case 0x2014:  // em dash
    case 0x200B:  // zero width space
    case 0x0F0B:  // Tibetan tsheg
    case 0x1361:  // Ethiopic wordspace
        return true;
    default:
        return breaking_space(c);
    }
}

}  // namespace

uint32_t decode_utf8(const char *text, uint32_t length, uint32_t *points, uint32_t *offsets)
{
    const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
    uint32_t count = 0;
    for (uint32_t i = 0; i < length;) {
        const uint8_t b = s[i];
        uint32_t need = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1
                                   : b >= 0xE0 && b < 0xF0   ? 2
                                   : b >= 0xF0 && b < 0xF5   ? 3
                                                             : 99;
        uint32_t c = need == 0 ? b : need == 1 ? b & 0x1Fu
                                 : need == 2   ? b & 0x0Fu
                                               : b & 0x07u;
        bool ok = need != 99 && need < length - i;  // its continuation bytes are there
        for (uint32_t k = 1; ok && k <= need; k++) {
            const uint8_t t = s[i + k];
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        if (ok && ((need == 2 && c < 0x800) || (need == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
                   in(c, 0xD800, 0xDFFF))) {
            ok = false;
        }
        offsets[count] = i;
        points[count++] = ok ? c : kReplacement;
        i += ok ? need + 1 : 1;
    }
    return count;
}

bool grapheme_boundary(const uint32_t *p, uint32_t count, uint32_t i)
{
    if (i == 0 || i >= count) {
        return true;
    }
    const uint32_t a = p[i - 1], b = p[i];
    if (a == '\r' && b == '\n') return false;
    if (control(a) || control(b)) return true;
    if (hangul_joins(jamo(a), jamo(b))) return false;
    if (extends(b)) return false;
    if (a == 0x200D && pictographic(b)) return false;
    if (regional(a) && regional(b)) {
        uint32_t run = 0;  // regional indicators go in pairs
        for (uint32_t k = i; k > 0 && regional(p[k - 1]); k--) run++;
        return run % 2 == 0;
    }
    return true;
}

bool break_opportunity(const uint32_t *p, uint32_t count, uint32_t i)
{
    if (i == 0 || i >= count || !grapheme_boundary(p, count, i)) {
        return false;
    }
    // The character before the boundary is the base of the grapheme that ends here.
    uint32_t base = i - 1;
    while (base > 0 && !grapheme_boundary(p, count, base)) base--;
    const uint32_t a = p[base], b = p[i];
    if (breaking_space(b) || closes(b) || b == 0x200B) {
        return false;  // spaces hang at the end of the line before them
    }
    if (breaks_after(a)) return true;
    if (a == '-') return letter(b) && base > 0 && letter(p[base - 1]);  // not in "-12" or "10-15"
    if (b == 0x2014) return true;                                       // an em dash may also start a line
    if (opens(a)) return false;
    return ideograph(a) || ideograph(b);
}

bool hard_break(uint32_t c)
{
    return c == '\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool breaking_space(uint32_t c)
{
    return c == ' ' || c == '\t' || c == 0x1680 || in(c, 0x2000, 0x2006) || in(c, 0x2008, 0x200A) ||
           c == 0x205F || c == 0x3000;
}

bool invisible(uint32_t c)
{
    return control(c) || c == 0x00AD || c == 0x034F || c == 0x061C || in(c, 0x115F, 0x1160) ||
           in(c, 0x17B4, 0x17B5) || in(c, 0x180B, 0x180F) || in(c, 0x200B, 0x200F) ||
           in(c, 0x202A, 0x202E) || in(c, 0x2060, 0x206F) || c == 0x3164 || in(c, 0xFE00, 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || in(c, 0x1D173, 0x1D17A) || in(c, 0xE0000, 0xE0FFF);
}

bool needs_bidi(uint32_t c)
{
    if (c < 0x0590) {
        return false;  // Latin, Greek, Cyrillic, Armenian: nothing right-to-left
    }
    const FriBidiCharType t = fribidi_get_bidi_type(c);
    return FRIBIDI_IS_RTL(t) || FRIBIDI_IS_ARABIC(t) || FRIBIDI_IS_EXPLICIT(t) ||
           FRIBIDI_IS_ISOLATE(t) || t == FRIBIDI_TYPE_AN;
}

}  // namespace epd_text
