// std.core's byte-string natives: search, UTF-8 length, Rabin-Karp hashing and search, byte
// search and count, the UTF-8 encoding of one code point, and the string search, count and
// compare that std.core's String methods call. C linkage, exported from libquorvel-std-core.so.
// A byte string is a pointer and an Int64 length (no terminator).
#pragma once

#include <cstddef>
#include <cstdint>

#include "std/core/native_api.h"

// The text and the pattern of a Rabin-Karp search.
struct ByteSpan {
    const uint8_t* data;
    int64_t length;
};

// Lowest index of needle in haystack, or -1 (also for a negative needleLen); 0 for an empty
// needle when haystackLen >= 0. Linear in haystackLen + needleLen on every input.
QV_CORE_NATIVE int64_t FastStrstr(const uint8_t* haystack, int64_t haystackLen, const uint8_t* needle,
                                  int64_t needleLen);
// Number of bytes that are no UTF-8 continuation bytes ((b & 0xC0) != 0x80); 0 for len < 1.
QV_CORE_NATIVE int64_t FastSize(const uint8_t* data, int64_t len);

// Rabin-Karp hash (mod 2^32, multiplier 16777619): forward h = h * P + b over the bytes, reverse
// the same from the last byte; power = P^len (1 for len < 1, which hashes no bytes).
QV_CORE_NATIVE void QV_CORE_HashStr(const uint8_t* data, int64_t len, uint32_t* hash, uint32_t* power);
QV_CORE_NATIVE void QV_CORE_HashStrRev(const uint8_t* data, int64_t len, uint32_t* hash, uint32_t* power);
// Lowest (RabinKarpR: highest) index of pattern in text, or -1; patternHash and power come from
// QV_CORE_HashStr (RabinKarpR: QV_CORE_HashStrRev) of the pattern.
QV_CORE_NATIVE int64_t QV_CORE_RabinKarp(const ByteSpan* text, const ByteSpan* pattern, uint32_t patternHash,
                                         uint32_t power);
QV_CORE_NATIVE int64_t QV_CORE_RabinKarpR(const ByteSpan* text, const ByteSpan* pattern, uint32_t patternHash,
                                          uint32_t power);

// The low 8 bits of byte are searched for. Lowest / highest index or -1; number of occurrences.
QV_CORE_NATIVE int64_t QV_CORE_IndexOfByte(const uint8_t* data, int64_t len, int byte);
QV_CORE_NATIVE int64_t QV_CORE_LastIndexOfByte(const uint8_t* data, int64_t len, int byte);
QV_CORE_NATIVE int64_t QV_CORE_CountOfByte(const uint8_t* data, int64_t len, int byte);
// malloc'd block of len + 1 Int64: [0] the count c, [1 .. c] the ascending indexes; the caller
// frees it. Null for len < 0, when the block's size does not fit size_t, or when out of memory.
QV_CORE_NATIVE int64_t* QV_CORE_CountAndIndexOfByte(const uint8_t* data, int64_t len, int byte);

// Writes the UTF-8 bytes of codePoint to out (room for 4) and returns their number; a surrogate
// takes three bytes. Above U+10FFFF: -1, nothing written.
QV_CORE_NATIVE int64_t QV_CORE_FromCharToUtf8(uint32_t codePoint, uint8_t* out);

// Search: occurrences of pattern in text that start at or after start (a negative start counts
// as 0). First or last such occurrence, or -1. Linear time and constant space on any input.
QV_CORE_NATIVE int64_t QV_CORE_IndexOfString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                             int64_t patternSize, int64_t start);
QV_CORE_NATIVE int64_t QV_CORE_LastIndexOfString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                                 int64_t patternSize, int64_t start);
// Non-overlapping occurrences found from the left, resuming after each.
QV_CORE_NATIVE int64_t QV_CORE_CountString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                           int64_t patternSize);
// malloc'd block: [0] = count c, [1..c] = the ascending start indexes; null when out of memory
// or when the block's size does not fit size_t.
QV_CORE_NATIVE int64_t* QV_CORE_CountAndIndexString(const uint8_t* text, const uint8_t* pattern, int64_t textSize,
                                                    int64_t patternSize);

// 0 exactly when the n bytes at a and b are equal.
QV_CORE_NATIVE int32_t QV_CORE_StringMemcmp(const uint8_t* a, const uint8_t* b, int64_t n);
// FastSize(bytes, count).
QV_CORE_NATIVE int64_t QV_CORE_StringSize(const uint8_t* bytes, int64_t count);

namespace Quorvel::Core::StringNatives {
// The byte size of a block of len + 1 Int64 (QV_CORE_CountAndIndexOfByte's for len,
// QV_CORE_CountAndIndexString's for the count), computed in 64 bits; false for len < 0 or when it
// does not fit size_t.
bool IndexBlockBytes(int64_t len, size_t& bytes);
} // namespace Quorvel::Core::StringNatives
