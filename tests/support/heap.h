// What the process holds on the heap, for tests that hold memory flat: from the sanitizers'
// allocator when it owns malloc, from glibc's otherwise (mallinfo2 knows nothing of the
// sanitizers' heap and would read zero growth there).
#pragma once

#include <malloc.h>

#include <cstddef>

extern "C" size_t __sanitizer_get_current_allocated_bytes(void) __attribute__((weak));

// Bytes the process has on the heap now, from the allocator that owns malloc.
inline size_t heap_in_use()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
