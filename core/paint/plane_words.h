/* Eight plane bytes as one word, the first byte most significant as the planes run, and
 * back: how the painters change up to 64 neighbouring pixels of a plane row at once. Not
 * part of the installed interface. */
#ifndef EPD_PLANE_WORDS_H
#define EPD_PLANE_WORDS_H

#include <stdint.h>
#include <string.h>

namespace epd_paint {

inline uint64_t load_word(const uint8_t *p)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void store_word(uint8_t *p, uint64_t v)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    memcpy(p, &v, sizeof v);
}

}  // namespace epd_paint

#endif
