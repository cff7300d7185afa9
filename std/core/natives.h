// std.core's print and number natives: printing, float text, powers, float hashes and byte
// swaps (the byte-string natives are in string_natives.h). Byte counts are Int64; pointers
// address storage pinned for the call.
#pragma once

#include <cstdint>

#include "std/core/native_api.h"

// Output: count bytes, then a line feed when newline, then a flush when flush. The result is the
// number of bytes written (line feed included), or -1 on failure.
QV_CORE_NATIVE int64_t QV_CORE_PrintUTF8(const uint8_t* bytes, int64_t count, bool newline, bool flush);
QV_CORE_NATIVE int64_t QV_CORE_ErrorPrintUTF8(const uint8_t* bytes, int64_t count, bool newline, bool flush);
QV_CORE_NATIVE int64_t QV_CORE_PrintSigned(int64_t value, bool newline, bool flush);
QV_CORE_NATIVE int64_t QV_CORE_PrintUnsigned(uint64_t value, bool newline, bool flush);
QV_CORE_NATIVE int64_t QV_CORE_PrintFloat(double value, bool newline, bool flush);
QV_CORE_NATIVE int64_t QV_CORE_PrintChar(uint32_t rune, bool newline, bool flush);
QV_CORE_NATIVE int64_t QV_CORE_PrintBool(bool value, bool newline, bool flush);

// Shortest round-trip decimal text of value, NUL-terminated, malloc'd; null when out of memory.
QV_CORE_NATIVE char* QV_CORE_Float64ToCPointer(double value);
// base to the power exponent by repeated squaring (exact for powers of two in range).
QV_CORE_NATIVE double QV_CORE_FastPowerDoubleInt64(double base, int64_t exponent);
QV_CORE_NATIVE int64_t QV_CORE_Float32ToHash(float value);
QV_CORE_NATIVE int64_t QV_CORE_Float64ToHash(double value);

QV_CORE_NATIVE uint16_t QV_Bswap16(uint16_t value);
QV_CORE_NATIVE uint32_t QV_Bswap32(uint32_t value);
QV_CORE_NATIVE uint64_t QV_Bswap64(uint64_t value);
