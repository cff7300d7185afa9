// libedgeguard: the bounds-checked formatting, scanning, string and memory functions.
// Every function takes the capacity of its destination and refuses, instead of overrunning,
// when the data does not fit. C linkage; the names are the library's exported surface.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#include "quorvel/export.h"

#if defined(EDGEGUARD_BUILD)
#define EDGEGUARD_API QV_DLL_EXPORT
#elif defined(EDGEGUARD_STATIC)
#define EDGEGUARD_API
#else
#define EDGEGUARD_API QV_DLL_IMPORT
#endif

// Largest capacity of a byte string or buffer, and of a wide one (in wide characters).
#define BRINDLE_MEM_MAX_LEN 0x7fffffffUL
#define BRINDLE_WIDE_MAX_LEN (BRINDLE_MEM_MAX_LEN / 4)
// Largest count of vsnprintf_s.
#define BRINDLE_MAX_COUNT 0x7ffffffeUL

// Error codes of the memory and string functions. 0x80 on a code: the destination was reset.
#define BRINDLE_EOK 0
#define BRINDLE_EINVAL 22
#define BRINDLE_ERANGE 34
#define BRINDLE_EOVERLAP 54
#define BRINDLE_RESET 0x80
#define BRINDLE_EINVAL_AND_RESET (BRINDLE_EINVAL | BRINDLE_RESET)
#define BRINDLE_ERANGE_AND_RESET (BRINDLE_ERANGE | BRINDLE_RESET)
#define BRINDLE_EOVERLAP_AND_RESET (BRINDLE_EOVERLAP | BRINDLE_RESET)

#if defined(_WIN32) && (defined(EDGEGUARD_BUILD) || defined(EDGEGUARD_STATIC))
// The mingw C runtime headers declare several of these names as imports from the Windows C
// runtime; the library's own definitions replace them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Formatted output: characters written (terminator not counted), or -1.
EDGEGUARD_API int vsnprintf_s(char* dest, size_t destMax, size_t count, const char* format, va_list argList);
EDGEGUARD_API int snprintf_s(char* dest, size_t destMax, size_t count, const char* format, ...);
EDGEGUARD_API int vsnprintf_truncated_s(char* dest, size_t destMax, const char* format, va_list argList);
EDGEGUARD_API int snprintf_truncated_s(char* dest, size_t destMax, const char* format, ...);
EDGEGUARD_API int vsprintf_s(char* dest, size_t destMax, const char* format, va_list argList);
EDGEGUARD_API int sprintf_s(char* dest, size_t destMax, const char* format, ...);
EDGEGUARD_API int vswprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, va_list argList);

// Formatted input: fields assigned, or -1. %s, %c and %[ take a size_t capacity after the pointer.
EDGEGUARD_API int vsscanf_s(const char* buffer, const char* format, va_list argList);
EDGEGUARD_API int sscanf_s(const char* buffer, const char* format, ...);
EDGEGUARD_API int fscanf_s(FILE* stream, const char* format, ...);
EDGEGUARD_API int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList);
EDGEGUARD_API int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList);
EDGEGUARD_API int vwscanf_s(const wchar_t* format, va_list argList);
EDGEGUARD_API int wscanf_s(const wchar_t* format, ...);

// Line input from standard input without its line end; null at end of file or on bad arguments.
EDGEGUARD_API char* gets_s(char* buffer, size_t destMax);

// Memory and strings: 0, or an error code (34 out of range, +0x80 when dest was reset).
EDGEGUARD_API int memcpy_s(void* dest, size_t destMax, const void* src, size_t count);
EDGEGUARD_API int memmove_s(void* dest, size_t destMax, const void* src, size_t count);
EDGEGUARD_API int memset_s(void* dest, size_t destMax, int c, size_t count);
EDGEGUARD_API int strcpy_s(char* dest, size_t destMax, const char* src);
EDGEGUARD_API int wmemcpy_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count);
EDGEGUARD_API int wmemmove_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count);

// The library's version text "1.1.16"; stores the version code 0x510 when verNumber is not null.
EDGEGUARD_API const char* GetZtBrindleVersion(unsigned short* verNumber);

#ifdef __cplusplus
}
#endif

#if defined(_WIN32) && (defined(EDGEGUARD_BUILD) || defined(EDGEGUARD_STATIC))
#pragma GCC diagnostic pop
#endif
