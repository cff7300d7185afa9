// The formatting engines: the C library's vsnprintf/vswprintf behind a format check that
// refuses %n, positional arguments and unknown conversions.
#include "platform/edgeguard/brindle_engines.h"
#include "platform/edgeguard/print_format_check.h"

#include <stdio.h>
#include <wchar.h>

using Quorvel::Edgeguard::PrintFormatAccepted;

namespace {

int FormatBytes(char* dest, size_t capacity, const char* format, va_list argList)
{
#if defined(_WIN32)
    return __mingw_vsnprintf(dest, capacity, format, argList);
#else
    return vsnprintf(dest, capacity, format, argList);
#endif
}

// Both branches keep one contract: the length when text and terminator fit, a negative value
// otherwise. vswprintf already reports a text that does not fit as negative, so the needed length
// is turned into -1 to match; with capacity 4, "abcd" needs 4 and gives -1.
int FormatWide(wchar_t* dest, size_t capacity, const wchar_t* format, va_list argList)
{
#if defined(_WIN32)
    // C99 semantics: the length the text needs, always terminated.
    int needed = __mingw_vsnwprintf(dest, capacity, format, argList);
    return (needed < 0 || static_cast<size_t>(needed) >= capacity) ? -1 : needed;
#else
    return vswprintf(dest, capacity, format, argList);
#endif
}

} // namespace

extern "C" int BrindleVsnprintfImpl(char* dest, size_t capacity, const char* format, va_list argList)
{
    // Must come first: the failure paths below write dest[0] and dest[capacity - 1].
    if (dest == nullptr || format == nullptr || capacity == 0)
        return BRINDLE_PRINT_ERROR;
    if (!PrintFormatAccepted(format)) {
        dest[0] = '\0';
        return BRINDLE_PRINT_ERROR;
    }
    int needed = FormatBytes(dest, capacity, format, argList);
    if (needed < 0) {
        dest[0] = '\0';
        return BRINDLE_PRINT_ERROR;
    }
    // The needed length leaves out the terminator, so equality is already a cut. With capacity 4,
    // "hello" needs 5, leaves "hel" and returns -2.
    if (static_cast<size_t>(needed) >= capacity) {
        dest[capacity - 1] = '\0';
        return BRINDLE_PRINT_TRUNCATED;
    }
    return needed;
}

extern "C" int BrindleVswprintfImpl(wchar_t* dest, size_t capacity, const wchar_t* format, va_list argList)
{
    if (dest == nullptr || format == nullptr || capacity == 0)
        return BRINDLE_PRINT_ERROR;
    int written = PrintFormatAccepted(format) ? FormatWide(dest, capacity, format, argList) : -1;
    // A wide text that does not fit is negative too, so it empties dest, where the narrow engine
    // keeps the cut text.
    if (written < 0) {
        dest[0] = L'\0';
        return BRINDLE_PRINT_ERROR;
    }
    return written;
}
