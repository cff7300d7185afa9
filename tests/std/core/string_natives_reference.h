// Test helpers of the string natives: naive references, the byte alphabet of the differential
// cases, and running a check once on every kernel path this processor has.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "std/core/string_dispatch.h"
#include "std/core/string_natives.h"

namespace StringNativesTest {

using Bytes = std::vector<uint8_t>;

inline int64_t Size(const Bytes& b)
{
    return static_cast<int64_t>(b.size());
}

inline bool MatchesAt(const Bytes& h, const Bytes& p, int64_t at)
{
    for (int64_t i = 0; i < Size(p); ++i) {
        if (h[static_cast<size_t>(at + i)] != p[static_cast<size_t>(i)]) {
            return false;
        }
    }
    return true;
}

inline int64_t NaiveFind(const Bytes& h, const Bytes& p)
{
    for (int64_t at = 0; at + Size(p) <= Size(h); ++at) {
        if (MatchesAt(h, p, at)) {
            return at;
        }
    }
    return -1;
}

inline int64_t NaiveFindLast(const Bytes& h, const Bytes& p)
{
    for (int64_t at = Size(h) - Size(p); at >= 0; --at) {
        if (MatchesAt(h, p, at)) {
            return at;
        }
    }
    return -1;
}

inline std::vector<int64_t> NaiveIndexes(const Bytes& h, uint8_t byte)
{
    std::vector<int64_t> found;
    for (int64_t i = 0; i < Size(h); ++i) {
        if (h[static_cast<size_t>(i)] == byte) {
            found.push_back(i);
        }
    }
    return found;
}

inline int64_t NaiveSize(const Bytes& h)
{
    int64_t n = 0;
    for (uint8_t b : h) {
        n += (b & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Bytes of the differential cases: mostly 0x00, 'a' and 'b' (so that first and last bytes of a
// needle recur), else one of 0x80 to 0xFF.
inline uint8_t DrawByte(std::mt19937_64& random)
{
    const uint64_t r = random();
    static constexpr uint8_t kCommon[3] = {0x00, 'a', 'b'};
    return (r & 3) != 0 ? kCommon[(r >> 2) % 3] : static_cast<uint8_t>(0x80 | ((r >> 8) & 0x7F));
}

inline Bytes DrawBytes(std::mt19937_64& random, int64_t n)
{
    Bytes b(static_cast<size_t>(n));
    for (uint8_t& byte : b) {
        byte = DrawByte(random);
    }
    return b;
}

inline void Plant(Bytes& h, const Bytes& p, int64_t at)
{
    std::copy(p.begin(), p.end(), h.begin() + at);
}

// Runs check() once on every kernel path, each forced in turn, then returns to the detected one.
template <class Check>
void OnEveryPath(Check check)
{
    using namespace Quorvel::Core::StringNatives;
    VectorPath paths[4];
    const int count = RunnableVectorPaths(paths);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(ForceVectorPath(paths[i]));
        check(ActiveKernels().name);
    }
    UseDetectedVectorPath();
}

inline std::string Hex(const Bytes& b, size_t most = 48)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < b.size() && i < most; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return b.size() > most ? s + "..(" + std::to_string(b.size()) + " bytes)" : s;
}

} // namespace StringNativesTest
