// Byte comparison and UTF-8 rune counting natives.
#include <cstring>

#include "std/core/string_natives.h"

// Compares bytes through memcmp, with the result reduced to -1, 0 or 1, and counts runes by
// handing over to FastSize.
int32_t QV_CORE_StringMemcmp(const uint8_t* a, const uint8_t* b, int64_t n)
{
    if (n <= 0) {
        return 0;
    }
    int result = std::memcmp(a, b, static_cast<size_t>(n));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int64_t QV_CORE_StringSize(const uint8_t* bytes, int64_t count)
{
    return FastSize(bytes, count);
}
