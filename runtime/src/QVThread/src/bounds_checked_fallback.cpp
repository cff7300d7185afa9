// Checked memset_s and memcpy_s for builds without libedgeguard: 0, or 22 (bad argument) and
// 34 (the count exceeds the destination).
#include <cstring>

#include "runtime/src/QVThread/src/bounds_checked.h"

extern "C" int memset_s(void* dest, size_t destMax, int c, size_t count)
{
    if (dest == nullptr || destMax == 0) {
        return 22;
    }
    if (count > destMax) {
        memset(dest, c, destMax);
        return 34;
    }
    memset(dest, c, count);
    return 0;
}

extern "C" int memcpy_s(void* dest, size_t destMax, const void* src, size_t count)
{
    if (dest == nullptr || destMax == 0 || src == nullptr) {
        return 22;
    }
    if (count > destMax) {
        memset(dest, 0, destMax);
        return 34;
    }
    memmove(dest, src, count);
    return 0;
}
