// Variadic trampolines into libedgeguard: its v-functions, and the engines behind them (internal
// to the library: callers link edgeguard-static or compile the engine in).
#pragma once

#include <cstddef>
#include <cstdio>

#include "edgeguard/edgeguard.h"
#include "platform/edgeguard/brindle_engines.h"
#include "tests/support/va_trampoline.h"

namespace QvTest {

// The parameter lists are left as written: clang-format reads them as expressions.
// clang-format off

// The front ends' v-functions.
QV_TEST_VA_TRAMPOLINE(int, CallVsnprintf, (char* d, size_t m, size_t c, const char* f, ...), f,
                      vsnprintf_s(d, m, c, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVsnprintfTruncated, (char* d, size_t m, const char* f, ...), f,
                      vsnprintf_truncated_s(d, m, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVsprintf, (char* d, size_t m, const char* f, ...), f, vsprintf_s(d, m, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVswprintf, (wchar_t* d, size_t m, const wchar_t* f, ...), f,
                      vswprintf_s(d, m, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVsscanf, (const char* b, const char* f, ...), f, vsscanf_s(b, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVswscanf, (const wchar_t* b, const wchar_t* f, ...), f, vswscanf_s(b, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVfwscanf, (FILE* s, const wchar_t* f, ...), f, vfwscanf_s(s, f, ap))
QV_TEST_VA_TRAMPOLINE(int, CallVwscanf, (const wchar_t* f, ...), f, vwscanf_s(f, ap))

// The engines.
QV_TEST_VA_TRAMPOLINE(int, Format, (char* dest, size_t capacity, const char* format, ...), format,
                      BrindleVsnprintfImpl(dest, capacity, format, ap))
QV_TEST_VA_TRAMPOLINE(int, FormatWide, (wchar_t* dest, size_t capacity, const wchar_t* format, ...), format,
                      BrindleVswprintfImpl(dest, capacity, format, ap))
QV_TEST_VA_TRAMPOLINE(int, ScanSource, (BrindleInputSource* source, const char* format, ...), format,
                      BrindleInputS(source, format, ap))
QV_TEST_VA_TRAMPOLINE(int, ScanSourceWide, (BrindleInputSource* source, const wchar_t* format, ...), format,
                      BrindleInputSW(source, format, ap))
// The clearing engines over an empty input text.
QV_TEST_VA_TRAMPOLINE(void, Clear, (const char* format, ...), format, BrindleClearDestBuf("", format, ap))
QV_TEST_VA_TRAMPOLINE(void, ClearWide, (const wchar_t* format, ...), format, BrindleClearDestBufW(L"", format, ap))

// clang-format on

} // namespace QvTest
