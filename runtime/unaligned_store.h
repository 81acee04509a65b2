// pool_alloc promises no alignment, so handle fields are written with
// unaligned-safe stores. __builtin_memcpy of a fixed size compiles to a
// single move; it never becomes a call (the link uses -z defs, no libc).
#pragma once

#include <stdint.h>

namespace qzlex {

template <typename T>
inline void store_at(void *block, uint32_t offset, T value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    __builtin_memcpy(static_cast<unsigned char *>(block) + offset, &value, sizeof(T));
}

template <typename T>
inline T load_at(const void *block, uint32_t offset) {
    T value;
    __builtin_memcpy(&value, static_cast<const unsigned char *>(block) + offset, sizeof(T));
    return value;
}

} // namespace qzlex
