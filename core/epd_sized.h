// Structs that cross the library's boundary begin with their size, so that a later version
// can add fields at their end. These take such a struct from a caller, or give one back,
// whatever version of it the caller was built with.
#ifndef EPD_SIZED_H
#define EPD_SIZED_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>

// The size of `type` up to and including `field`: its size in the version whose last field
// that was, on this machine (pointers and padding included).
#define EPD_SIZE_THROUGH(type, field) (offsetof(type, field) + sizeof(((type *)nullptr)->field))

// The caller's struct over `into`, which holds the defaults: the fields its size reaches
// (a newer caller's further fields are not known here and stay unread). False, and `into`
// unchanged, for a size below `first_size`, the size of the struct's first version.
template <typename Sized>
bool epd_take_sized(Sized &into, const Sized &from, size_t first_size)
{
    if (from.size < first_size)
        return false;
    memcpy(&into, &from, std::min<size_t>(from.size, sizeof into));
    into.size = sizeof into;
    return true;
}

// Whether the caller's struct, to be filled, is at least of the first version.
template <typename Sized>
bool epd_sized_fits(const Sized &to, size_t first_size)
{
    return to.size >= first_size;
}

// The fields of `from` that the caller's struct `to` has room for, as its size says.
template <typename Sized>
void epd_give_sized(Sized &to, const Sized &from)
{
    const uint32_t room = to.size;
    memcpy(&to, &from, std::min<size_t>(room, sizeof from));
    to.size = std::min<uint32_t>(room, sizeof from);
}

#endif
