// strcpy_s and sprintf_s.
#include "edgeguard/edgeguard.h"

#include <stdint.h>
#include <string.h>

extern "C" int strcpy_s(char* dest, size_t destMax, const char* src)
{
    if (destMax == 0 || destMax > BRINDLE_MEM_MAX_LEN)
        return BRINDLE_ERANGE;
    if (dest == nullptr)
        return BRINDLE_EINVAL;
    if (src == nullptr) {
        dest[0] = '\0';
        return BRINDLE_EINVAL_AND_RESET;
    }
    // Reads src only as far as dest can hold it; a text that does not fit is refused whatever
    // its place, the copy onto itself included.
    size_t length = 0;
    while (length < destMax && src[length] != '\0')
        ++length;
    if (length == destMax) {
        dest[0] = '\0';
        return BRINDLE_ERANGE_AND_RESET;
    }
    if (dest == src)
        return BRINDLE_EOK;
    uintptr_t d = reinterpret_cast<uintptr_t>(dest);
    uintptr_t s = reinterpret_cast<uintptr_t>(src);
    if (d < s ? s - d <= length : d - s <= length) {
        dest[0] = '\0';
        return BRINDLE_EOVERLAP_AND_RESET;
    }
    memcpy(dest, src, length + 1);
    return BRINDLE_EOK;
}

extern "C" int sprintf_s(char* dest, size_t destMax, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = vsprintf_s(dest, destMax, format, ap);
    va_end(ap);
    return result;
}
