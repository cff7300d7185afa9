// memcpy_s, memmove_s, memset_s: the capacity is checked before the count; an invalid capacity
// or a null destination leaves dest untouched, every other failure resets it (code + 0x80).
#include "edgeguard/edgeguard.h"

#include <stdint.h>
#include <string.h>

namespace {

bool CapacityValid(size_t destMax)
{
    return destMax != 0 && destMax <= BRINDLE_MEM_MAX_LEN;
}

bool Overlap(const void* a, const void* b, size_t count)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a);
    uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? y - x < count : x - y < count;
}

// Checks shared by the copies; returns -1 when the copy may go ahead.
int CopyCheck(void* dest, size_t destMax, const void* src, size_t count)
{
    if (!CapacityValid(destMax))
        return BRINDLE_ERANGE;
    if (dest == nullptr)
        return BRINDLE_EINVAL;
    if (src == nullptr) {
        memset(dest, 0, destMax);
        return BRINDLE_EINVAL_AND_RESET;
    }
    if (count > destMax) {
        memset(dest, 0, destMax);
        return BRINDLE_ERANGE_AND_RESET;
    }
    return -1;
}

} // namespace

extern "C" int memcpy_s(void* dest, size_t destMax, const void* src, size_t count)
{
    int check = CopyCheck(dest, destMax, src, count);
    if (check >= 0)
        return check;
    if (dest == src || count == 0)
        return BRINDLE_EOK;
    if (Overlap(dest, src, count)) {
        memset(dest, 0, destMax);
        return BRINDLE_EOVERLAP_AND_RESET;
    }
    memcpy(dest, src, count);
    return BRINDLE_EOK;
}

extern "C" int memmove_s(void* dest, size_t destMax, const void* src, size_t count)
{
    int check = CopyCheck(dest, destMax, src, count);
    if (check >= 0)
        return check;
    if (count != 0)
        memmove(dest, src, count);
    return BRINDLE_EOK;
}

extern "C" int memset_s(void* dest, size_t destMax, int c, size_t count)
{
    if (!CapacityValid(destMax))
        return BRINDLE_ERANGE;
    if (dest == nullptr)
        return BRINDLE_EINVAL;
    if (count > destMax) {
        memset(dest, c, destMax);
        return BRINDLE_ERANGE_AND_RESET;
    }
    memset(dest, c, count);
    return BRINDLE_EOK;
}
