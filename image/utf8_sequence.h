// Where UTF-8 text is checked byte by byte: the length of the well-formed sequence at a
// place, so that callers replace what is not UTF-8 the same way.
#pragma once

#include <cstddef>

namespace epd_image {

// Bytes (1-4) of the well-formed UTF-8 sequence starting at s[i] of `size` bytes, or 0 where
// it is cut short, malformed, overlong, a surrogate or past U+10FFFF.
inline size_t utf8_sequence_at(const unsigned char *s, size_t i, size_t size)
{
    const unsigned char c = s[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x06 ? 2
                          : (c >> 4) == 0x0E   ? 3
                          : (c >> 3) == 0x1E   ? 4
                                               : 0;
    if (n > size - i) return 0;
    for (size_t k = 1; k < n; k++) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
    }
    if ((n == 2 && c < 0xC2) || (n == 3 && ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] >= 0xA0))) ||
        (n == 4 && ((c == 0xF0 && s[i + 1] < 0x90) || c > 0xF4 || (c == 0xF4 && s[i + 1] >= 0x90)))) {
        return 0;
    }
    return n;
}

}  // namespace epd_image
