// Native support functions that package code calls with the platform calling convention:
// printing, byte-string search and counting, UTF-8 sizing, float text, powers, float hashes and
// byte swaps. Byte counts and indexes are Int64; pointers address storage pinned for the call.
#pragma once

#include <cstdint>

#include "quorvel/export.h"

#define QV_NATIVE_API extern "C" QV_DLL_EXPORT

// Output: count bytes, then a line feed when newline, then a flush when flush. The result is the
// number of bytes written (line feed included), or -1 on failure.
QV_NATIVE_API int64_t QV_CORE_PrintUTF8(const uint8_t* bytes, int64_t count, bool newline, bool flush);
QV_NATIVE_API int64_t QV_CORE_ErrorPrintUTF8(const uint8_t* bytes, int64_t count, bool newline, bool flush);
QV_NATIVE_API int64_t QV_CORE_PrintSigned(int64_t value, bool newline, bool flush);
QV_NATIVE_API int64_t QV_CORE_PrintUnsigned(uint64_t value, bool newline, bool flush);
QV_NATIVE_API int64_t QV_CORE_PrintFloat(double value, bool newline, bool flush);
QV_NATIVE_API int64_t QV_CORE_PrintChar(uint32_t rune, bool newline, bool flush);
QV_NATIVE_API int64_t QV_CORE_PrintBool(bool value, bool newline, bool flush);

// Search: occurrences of pattern in text that start at or after start (a negative start counts
// as 0). First or last such occurrence, or -1. Linear time and constant space on any input.
QV_NATIVE_API int64_t QV_CORE_IndexOfString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                            int64_t patternSize, int64_t start);
QV_NATIVE_API int64_t QV_CORE_LastIndexOfString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                                int64_t patternSize, int64_t start);
// Non-overlapping occurrences found from the left, resuming after each.
QV_NATIVE_API int64_t QV_CORE_CountString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                          int64_t patternSize);
// malloc'd block: [0] = count c, [1..c] = the ascending start indexes; null when out of memory.
QV_NATIVE_API int64_t* QV_CORE_CountAndIndexString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                                   int64_t patternSize);

// 0 exactly when the n bytes at a and b are equal.
QV_NATIVE_API int32_t QV_CORE_StringMemcmp(const uint8_t* a, const uint8_t* b, int64_t n);
// Number of bytes in [bytes, bytes + count) that are no UTF-8 continuation bytes.
QV_NATIVE_API int64_t QV_CORE_StringSize(const uint8_t* bytes, int64_t count);

// Shortest round-trip decimal text of value, NUL-terminated, malloc'd; null when out of memory.
QV_NATIVE_API char* QV_CORE_Float64ToCPointer(double value);
// base to the power exponent by repeated squaring (exact for powers of two in range).
QV_NATIVE_API double QV_CORE_FastPowerDoubleInt64(double base, int64_t exponent);
QV_NATIVE_API int64_t QV_CORE_Float32ToHash(float value);
QV_NATIVE_API int64_t QV_CORE_Float64ToHash(double value);

QV_NATIVE_API uint16_t QV_Bswap16(uint16_t value);
QV_NATIVE_API uint32_t QV_Bswap32(uint32_t value);
QV_NATIVE_API uint64_t QV_Bswap64(uint64_t value);
