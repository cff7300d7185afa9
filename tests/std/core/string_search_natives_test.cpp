// FastStrstr against a naive search on every kernel path: the block rule's edges, planted
// needles, the adversarial runs that hand over to the two-way matcher, and random cases.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/std/core/string_natives_reference.h"

namespace {

using namespace StringNativesTest;
using Quorvel::Core::StringNatives::TwoWayHandOvers;

int64_t Find(const Bytes& h, const Bytes& p)
{
    return FastStrstr(h.data(), Size(h), p.data(), Size(p));
}

// Compares FastStrstr with the naive search on every path; false after a mismatch.
bool SameOnEveryPath(const Bytes& h, const Bytes& p)
{
    const int64_t expected = NaiveFind(h, p);
    bool same = true;
    OnEveryPath([&](const char* path) {
        const int64_t got = Find(h, p);
        if (got != expected) {
            same = false;
            ADD_FAILURE() << path << ": FastStrstr(" << Hex(h) << ", " << Hex(p) << ") = " << got << ", expected "
                          << expected;
        }
    });
    return same;
}

// The paths the differential tests run: every one this processor has, the best detected.
TEST(KernelPaths, EveryPathThisProcessorHasIsForced)
{
    using namespace Quorvel::Core::StringNatives;
#if defined(__x86_64__)
    __builtin_cpu_init();
    std::vector<std::string> expected = {"scalar", "sse2"};
    if (__builtin_cpu_supports("avx2")) {
        expected.push_back("avx2");
    }
#elif defined(__aarch64__)
    const std::vector<std::string> expected = {"scalar", "neon"};
#else
    const std::vector<std::string> expected = {"scalar"};
#endif
    std::vector<std::string> forced;
    OnEveryPath([&](const char* path) { forced.push_back(path); });
    EXPECT_EQ(forced, expected);
    EXPECT_EQ(ActiveKernels().name, expected.back());
}

TEST(FastStrstr, ThePartsEdgeCases)
{
    struct Row {
        std::string haystack;
        std::string needle;
        int64_t expected;
    } rows[] = {
        {"abc", "abcd", -1},               // needle longer than the haystack
        {"", "", 0},                       // empty needle, empty haystack
        {"abc", "", 0},                    // empty needle
        {std::string("x\0yb", 4), "b", 3}, // a zero byte before the match
        {"xxabyyab", "ab", 2},             // twice: the lower index
        {"xxxxab", "ab", 4},               // at haystackLen - needleLen
        {std::string(16, 'q') + "abcdefghijklmnop", "abcdefghijklmnop", 16},
        {std::string(17, 'q') + "abcdefghijklmnopq", "abcdefghijklmnopq", 17},
    };
    for (const Row& row : rows) {
        const Bytes h(row.haystack.begin(), row.haystack.end());
        const Bytes p(row.needle.begin(), row.needle.end());
        OnEveryPath([&](const char* path) { EXPECT_EQ(Find(h, p), row.expected) << path << " " << row.needle; });
    }
}

TEST(FastStrstr, NegativeLengthsGiveMinusOne)
{
    const uint8_t text[] = "abc";
    OnEveryPath([&](const char* path) {
        EXPECT_EQ(FastStrstr(text, 3, text, -1), -1) << path;
        EXPECT_EQ(FastStrstr(text, -1, text, 0), -1) << path;
        EXPECT_EQ(FastStrstr(text, -5, text, -6), -1) << path;
        EXPECT_EQ(FastStrstr(text, INT64_MAX, text, INT64_MIN), -1) << path;
        EXPECT_EQ(FastStrstr(text, INT64_MIN, text, 1), -1) << path;
        EXPECT_EQ(FastStrstr(nullptr, 0, nullptr, 0), 0) << path;
    });
}

// Needle lengths 0 to 70 in haystacks of k - 1 to k + 97 bytes (both sides of the one- and
// two-block steps of 16 and 32 lanes, and of whole-needle compares of one to three vectors), the
// needle absent, at 0, at the last position and twice.
TEST(FastStrstr, AroundTheBlockRule)
{
    std::mt19937_64 random(27);
    for (int64_t k = 0; k <= 70; ++k) {
        for (int64_t n = std::max<int64_t>(k - 1, 0); n <= k + 97; ++n) {
            const Bytes p = DrawBytes(random, k);
            Bytes h = DrawBytes(random, n);
            ASSERT_TRUE(SameOnEveryPath(h, p)) << k << " " << n;
            if (n < k) {
                continue;
            }
            Bytes at0 = h;
            Plant(at0, p, 0);
            Bytes atEnd = h;
            Plant(atEnd, p, n - k);
            Bytes twice = h;
            const int64_t second = n - k;
            const int64_t first = static_cast<int64_t>(random() % static_cast<uint64_t>(second + 1));
            Plant(twice, p, second);
            Plant(twice, p, first);
            ASSERT_TRUE(SameOnEveryPath(at0, p) && SameOnEveryPath(atEnd, p) && SameOnEveryPath(twice, p))
                << k << " " << n;
            // A near match: the needle at the end with one byte changed.
            if (k > 0) {
                Bytes near = atEnd;
                near[static_cast<size_t>(n - k + static_cast<int64_t>(random() % static_cast<uint64_t>(k)))] ^= 1;
                ASSERT_TRUE(SameOnEveryPath(near, p)) << k << " " << n;
            }
        }
    }
}

// a^h b a^(k-h-1) in runs of a: every position passes the first/last-byte filter.
Bytes Adversarial(int64_t k, uint8_t run = 'a', uint8_t odd = 'b')
{
    Bytes p(static_cast<size_t>(k), run);
    p[static_cast<size_t>(k / 2)] = odd;
    return p;
}

TEST(FastStrstr, RunsOfOneByteWithNearMatches)
{
    std::mt19937_64 random(2701);
    for (int64_t k : {3, 8, 15, 16, 17, 31, 40, 100, 1000}) {
        const Bytes p = Adversarial(k);
        for (int64_t n : {k - 1, k, k + 40, int64_t{5000}, int64_t{20000}}) {
            const Bytes run(static_cast<size_t>(n), 'a');
            ASSERT_TRUE(SameOnEveryPath(run, p)) << k << " " << n;
            if (n < k) {
                continue;
            }
            // The needle's odd byte planted alone (a match there), at the last position, at
            // random places; a second odd byte that spoils the match beside it.
            for (int64_t at : {int64_t{0}, n - k, static_cast<int64_t>(random() % static_cast<uint64_t>(n - k + 1))}) {
                Bytes h = run;
                h[static_cast<size_t>(at + k / 2)] = 'b';
                ASSERT_TRUE(SameOnEveryPath(h, p)) << k << " " << n << " " << at;
                if (at + k < n) {
                    h[static_cast<size_t>(at + k)] = 'b';
                    ASSERT_TRUE(SameOnEveryPath(h, p)) << k << " " << n << " " << at;
                }
            }
            // The whole needle's bytes equal: present at 0.
            ASSERT_TRUE(SameOnEveryPath(run, Bytes(static_cast<size_t>(k), 'a')));
        }
    }
}

// Needles above 16 bytes are filtered on a third byte, one unlike both ends where the needle has
// one: a^500 b a^499 then rules out every position of a run of a. In (ab)^n the needle
// (ab)^250 b (ab)^249 a (m = 1001) passes the filter at every even position and fails at its
// middle byte: the budget runs out first.
TEST(FastStrstr, TheLongAdversarialNeedleHandsOverAndStaysExact)
{
    const int64_t n = 200000;
    Bytes period(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        period[static_cast<size_t>(i)] = i % 2 == 0 ? 'a' : 'b';
    }
    Bytes p(period.begin(), period.begin() + 1001);
    p[500] = 'b';
    for (int64_t at : {int64_t{-1}, int64_t{3000}, n / 2, n - 1002}) {
        Bytes h = period;
        if (at >= 0) {
            h[static_cast<size_t>(at + 500)] = 'b';
        }
        OnEveryPath([&](const char* path) {
            const uint64_t before = TwoWayHandOvers();
            EXPECT_EQ(Find(h, p), at) << path;
            EXPECT_EQ(TwoWayHandOvers(), before + 1) << path << " " << at;
        });
    }
    const Bytes run(static_cast<size_t>(n), 'a');
    OnEveryPath([&](const char* path) {
        const uint64_t before = TwoWayHandOvers();
        EXPECT_EQ(Find(run, Adversarial(1000)), -1) << path;
        EXPECT_EQ(TwoWayHandOvers(), before) << path;
    });
}

// Needles of two letters, or of one and another only at an end, in texts of the same letters:
// the third filter byte taken from each of its three choices, and candidates at most positions.
TEST(FastStrstr, NeedlesOfFewLettersAroundTheFilterByte)
{
    std::mt19937_64 random(1727);
    const auto draw = [&](int64_t n, uint64_t bOneIn) {
        Bytes b(static_cast<size_t>(n));
        for (uint8_t& byte : b) {
            byte = random() % bOneIn == 0 ? 'b' : 'a';
        }
        return b;
    };
    for (int64_t k : {17, 18, 24, 31, 32, 33, 47, 48, 64, 65, 100}) {
        for (uint64_t bOneIn : {2, 8, 64}) {
            for (int i = 0; i < 40; ++i) {
                const Bytes h = draw(k + static_cast<int64_t>(random() % 300), bOneIn);
                Bytes p = draw(k, bOneIn);
                if (i % 4 == 1) {
                    p.front() = 'b';
                } else if (i % 4 == 2) {
                    p.back() = 'b';
                } else if (i % 4 == 3) {
                    const int64_t at = static_cast<int64_t>(random() % static_cast<uint64_t>(Size(h) - k + 1));
                    p.assign(h.begin() + at, h.begin() + at + k);
                }
                ASSERT_TRUE(SameOnEveryPath(h, p)) << k << " " << bOneIn << " " << i;
                Bytes near = p;
                near[static_cast<size_t>(random() % static_cast<uint64_t>(k))] ^= 'a' ^ 'b';
                ASSERT_TRUE(SameOnEveryPath(h, near)) << k << " " << bOneIn << " " << i;
            }
        }
    }
}

TEST(FastStrstr, RandomTextNeverHandsOver)
{
    std::mt19937_64 random(11);
    Bytes h(1 << 20);
    for (uint8_t& b : h) {
        b = static_cast<uint8_t>('a' + random() % 26);
    }
    for (int64_t k : {2, 5, 16, 17, 64, 1000}) {
        Bytes p = Bytes(h.begin() + 700000, h.begin() + 700000 + k);
        p[static_cast<size_t>(k / 2)] = '#';
        OnEveryPath([&](const char* path) {
            const uint64_t before = TwoWayHandOvers();
            EXPECT_EQ(Find(h, p), -1) << path;
            EXPECT_EQ(TwoWayHandOvers(), before) << path << " " << k;
        });
    }
}

// Random cases with a fixed seed: haystacks up to 96 bytes; needles drawn alone, or cut from the
// haystack and possibly changed in one byte.
TEST(FastStrstr, RandomCases)
{
    std::mt19937_64 random(0x5EED);
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 10; ++i) {
        const int64_t n = static_cast<int64_t>(random() % 97);
        const Bytes h = DrawBytes(random, n);
        Bytes p;
        const uint64_t kind = random() % 4;
        if (kind == 0 || n == 0) {
            p = DrawBytes(random, static_cast<int64_t>(random() % 24));
        } else {
            const int64_t k = static_cast<int64_t>(random() % static_cast<uint64_t>(std::min<int64_t>(n, 40) + 1));
            const int64_t at = static_cast<int64_t>(random() % static_cast<uint64_t>(n - k + 1));
            p.assign(h.begin() + at, h.begin() + at + k);
            if (kind == 1 && k > 0) {
                p[static_cast<size_t>(random() % static_cast<uint64_t>(k))] = DrawByte(random);
            }
        }
        failures += SameOnEveryPath(h, p) ? 0 : 1;
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
