// Formatted output into wide strings: vswprintf_s.
#include "edgeguard/edgeguard.h"
#include "platform/edgeguard/brindle_engines.h"

extern "C" int vswprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, va_list argList)
{
    // destMax counts wide characters, not bytes, and includes the terminator.
    bool capacityValid = destMax != 0 && destMax <= BRINDLE_WIDE_MAX_LEN;
    if (!capacityValid || dest == nullptr || format == nullptr) {
        if (dest != nullptr && capacityValid)
            dest[0] = L'\0';
        return -1;
    }
    va_list ap;
    va_copy(ap, argList);
    int result = BrindleVswprintfImpl(dest, destMax, format, ap);
    va_end(ap);
    // Any negative engine result leaves an empty string, so partial output is never handed back as
    // text.
    if (result < 0) {
        dest[0] = L'\0';
        return -1;
    }
    return result;
}
