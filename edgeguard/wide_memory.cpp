// Wide-character memory copy and move: wmemcpy_s, wmemmove_s, over the byte functions.
#include "edgeguard/edgeguard.h"

#include <string.h>

namespace {

using ByteCopy = int (*)(void*, size_t, const void*, size_t);

// Sizes arrive in elements and are checked as such before being scaled to bytes. When count fits,
// null pointers are left to the byte function to judge.
int CopyWide(ByteCopy copy, wchar_t* dest, size_t destMax, const wchar_t* src, size_t count)
{
    if (destMax == 0 || destMax > BRINDLE_WIDE_MAX_LEN)
        return BRINDLE_ERANGE;
    if (count <= destMax)
        return copy(dest, destMax * sizeof(wchar_t), src, count * sizeof(wchar_t));
    if (dest == nullptr)
        return BRINDLE_ERANGE;
    // Nothing is copied when count is too large: destMax 4 with count 5 zeroes all four elements,
    // without looking at src.
    memset(dest, 0, destMax * sizeof(wchar_t));
    return BRINDLE_ERANGE_AND_RESET;
}

} // namespace

extern "C" int wmemcpy_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count)
{
    return CopyWide(memcpy_s, dest, destMax, src, count);
}

extern "C" int wmemmove_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count)
{
    return CopyWide(memmove_s, dest, destMax, src, count);
}
