// Rabin-Karp hashing and search, and the byte search and count natives.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "std/core/string_dispatch.h"
#include "std/core/string_natives.h"

using Quorvel::Core::StringNatives::ActiveKernels;

namespace {

// Hashes byte strings and slides that hash over a text to find a pattern, while the single-byte
// searches go to the active kernel table. The hash functions yield the pattern's hash and the
// power that the matching search direction needs to drop a byte from its window. All hash
// arithmetic is unsigned and wraps modulo 2^32, so equal hashes only suggest a match and the bytes
// are compared before an index is returned.
constexpr uint32_t kPrime = 16777619u;

// Square and multiply, one round per bit of len: for len 5, binary 101, the result takes in P and
// P^4.
uint32_t PowerOf(int64_t len)
{
    uint32_t result = 1;
    uint32_t square = kPrime;
    for (uint64_t e = len > 0 ? static_cast<uint64_t>(len) : 0; e != 0; e >>= 1) {
        if ((e & 1) != 0) {
            result *= square;
        }
        square *= square;
    }
    return result;
}

uint32_t ForwardHash(const uint8_t* data, int64_t len)
{
    uint32_t h = 0;
    for (int64_t i = 0; i < len; ++i) {
        h = h * kPrime + data[i];
    }
    return h;
}

uint32_t ReverseHash(const uint8_t* data, int64_t len)
{
    uint32_t h = 0;
    for (int64_t i = len - 1; i >= 0; --i) {
        h = h * kPrime + data[i];
    }
    return h;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, int64_t len)
{
    // An empty span may carry a null pointer, which memcmp does not accept even for zero bytes.
    return len == 0 || std::memcmp(a, b, static_cast<size_t>(len)) == 0;
}

} // namespace

void QV_CORE_HashStr(const uint8_t* data, int64_t len, uint32_t* hash, uint32_t* power)
{
    *hash = ForwardHash(data, len);
    *power = PowerOf(len);
}

void QV_CORE_HashStrRev(const uint8_t* data, int64_t len, uint32_t* hash, uint32_t* power)
{
    *hash = ReverseHash(data, len);
    *power = PowerOf(len);
}

int64_t QV_CORE_RabinKarp(const ByteSpan* text, const ByteSpan* pattern, uint32_t patternHash, uint32_t power)
{
    const int64_t n = text->length;
    const int64_t m = pattern->length;
    if (m < 0 || n < 0 || n < m) {
        return -1;
    }
    const uint8_t* t = text->data;
    uint32_t h = ForwardHash(t, m);
    if (h == patternHash && SameBytes(t, pattern->data, m)) {
        return 0;
    }
    for (int64_t i = 0; i < n - m; ++i) {
        // After the multiplication the leaving byte carries the factor P^m, which is power. With m
        // = 2, (t0 * P + t1) * P + t2 - P^2 * t0 leaves t1 * P + t2, the hash of the next window.
        h = h * kPrime + t[i + m] - power * t[i];
        if (h == patternHash && SameBytes(t + i + 1, pattern->data, m)) {
            return i + 1;
        }
    }
    return -1;
}

int64_t QV_CORE_RabinKarpR(const ByteSpan* text, const ByteSpan* pattern, uint32_t patternHash, uint32_t power)
{
    const int64_t n = text->length;
    const int64_t m = pattern->length;
    if (m < 0 || n < 0 || n < m) {
        return -1;
    }
    const uint8_t* t = text->data;
    const int64_t d = n - m;
    uint32_t h = ReverseHash(t + d, m);
    if (h == patternHash && SameBytes(t + d, pattern->data, m)) {
        return d;
    }
    // Windows are tried from right to left, so the first match has the highest index.
    for (int64_t s = d - 1; s >= 0; --s) {
        // In the reverse hash the leftmost byte is added last, so moving left brings in t[s] and
        // drops t[s + m].
        h = h * kPrime + t[s] - power * t[s + m];
        if (h == patternHash && SameBytes(t + s, pattern->data, m)) {
            return s;
        }
    }
    return -1;
}

int64_t QV_CORE_IndexOfByte(const uint8_t* data, int64_t len, int byte)
{
    return ActiveKernels().indexOfByte(data, len, static_cast<uint8_t>(byte));
}

int64_t QV_CORE_LastIndexOfByte(const uint8_t* data, int64_t len, int byte)
{
    return ActiveKernels().lastIndexOfByte(data, len, static_cast<uint8_t>(byte));
}

int64_t QV_CORE_CountOfByte(const uint8_t* data, int64_t len, int byte)
{
    return ActiveKernels().countOfByte(data, len, static_cast<uint8_t>(byte));
}

bool Quorvel::Core::StringNatives::IndexBlockBytes(int64_t len, size_t& bytes)
{
    // (len + 1) * 8 in 64 bits, which it fits for every len up to 2^61 - 2.
    if (len < 0 || static_cast<uint64_t>(len) + 1 > UINT64_MAX / sizeof(int64_t)) {
        return false;
    }
    const uint64_t total = (static_cast<uint64_t>(len) + 1) * sizeof(int64_t);
    // With a 32-bit size_t, len = 2^29 - 1 gives 2^32 bytes, one more than SIZE_MAX, and is
    // refused.
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (total > SIZE_MAX) {
            return false;
        }
    }
    bytes = static_cast<size_t>(total);
    return true;
}

int64_t* QV_CORE_CountAndIndexOfByte(const uint8_t* data, int64_t len, int byte)
{
    size_t bytes = 0;
    if (!Quorvel::Core::StringNatives::IndexBlockBytes(len, bytes)) {
        return nullptr;
    }
    auto* block = static_cast<int64_t*>(std::malloc(bytes));
    if (block == nullptr) {
        return nullptr;
    }
    // The block has room for a match at every byte, so one pass can store the indexes and return
    // the count for slot 0.
    block[0] = len < 1 ? 0 : ActiveKernels().indexesOfByte(data, len, static_cast<uint8_t>(byte), block + 1);
    return block;
}
