// Variadic wrappers that hand their arguments as a va_list to the v-functions under test.
#pragma once

#include <cstdarg>

#include "edgeguard/edgeguard.h"

namespace EdgeguardTest {

#define EDGEGUARD_VA_CALL(result, last, call) \
    va_list ap;                               \
    va_start(ap, last);                       \
    result = call;                            \
    va_end(ap)

inline int CallVsnprintf(char* d, size_t m, size_t c, const char* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vsnprintf_s(d, m, c, f, ap));
    return r;
}
inline int CallVsnprintfTruncated(char* d, size_t m, const char* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vsnprintf_truncated_s(d, m, f, ap));
    return r;
}
inline int CallVsprintf(char* d, size_t m, const char* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vsprintf_s(d, m, f, ap));
    return r;
}
inline int CallVswprintf(wchar_t* d, size_t m, const wchar_t* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vswprintf_s(d, m, f, ap));
    return r;
}
inline int CallVsscanf(const char* b, const char* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vsscanf_s(b, f, ap));
    return r;
}
inline int CallVswscanf(const wchar_t* b, const wchar_t* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vswscanf_s(b, f, ap));
    return r;
}
inline int CallVfwscanf(FILE* s, const wchar_t* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vfwscanf_s(s, f, ap));
    return r;
}
inline int CallVwscanf(const wchar_t* f, ...)
{
    int r;
    EDGEGUARD_VA_CALL(r, f, vwscanf_s(f, ap));
    return r;
}

} // namespace EdgeguardTest
