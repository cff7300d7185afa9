// The string natives' kernels, written once over a lane type L and instantiated per instruction
// set (string_kernels_<set>.cpp). L gives:
//   kWidth            lanes per vector; 0 means no vector unit: only the byte loops run
//   Vec, Load(p), Splat(b), Eq(a, b), And(a, b), Or(a, b): byte lanes, true lanes all ones
//   NonContinuation(v) the lanes whose byte is no UTF-8 continuation byte (signed b > -65)
//   Bits(v)           one bit per true lane, lane i at bit i << kLaneShift (uint64_t)
//   Zero(), Sub(acc, v), SumBytes(acc): per-lane counters (Sub of a true lane adds 1) and their sum
// Every kernel returns exactly what its byte loop alone would. L must have internal linkage (an
// unnamed namespace), and so everything here is a member of Kernels<L>: code compiled for one
// instruction set then stays in its own object.
#pragma once

#include <cstdint>
#include <cstring>

#include "std/core/string_kernel_table.h"

namespace Quorvel::Core::StringNatives {

template <class L>
struct Kernels {
    using Mask = uint64_t;
    static constexpr int64_t W = L::kWidth;

    static int64_t LowestLane(Mask m) { return __builtin_ctzll(m) >> L::kLaneShift; }
    static int64_t HighestLane(Mask m) { return (63 - __builtin_clzll(m)) >> L::kLaneShift; }

    // Offset from data of the first W-aligned address after data (1 to W).
    static int64_t AlignedStart(const uint8_t* data)
    {
        return W - static_cast<int64_t>(reinterpret_cast<uintptr_t>(data) & static_cast<uintptr_t>(W - 1));
    }

    // The lowest (Lowest) or highest index of a match in the W..2W bytes at data, from the masks
    // of their first and last W bytes, or -1.
    template <bool Lowest>
    static int64_t MatchOfTwo(Mask head, Mask tail, int64_t len)
    {
        if constexpr ((W << L::kLaneShift) <= 32) {
            // One mask of the whole text: bit i of tail is index len - W + i, below bit 64.
            const Mask m = head | (tail << ((len - W) << L::kLaneShift));
            if (m == 0) {
                return -1;
            }
            return Lowest ? LowestLane(m) : HighestLane(m);
        } else {
            if ((head | tail) == 0) {
                return -1;
            }
            if constexpr (Lowest) {
                return head != 0 ? LowestLane(head) : len - W + LowestLane(tail);
            } else {
                return tail != 0 ? len - W + HighestLane(tail) : HighestLane(head);
            }
        }
    }

    // Texts of W to 2W bytes: the first and the last W bytes; longer, the first W, then aligned
    // vectors, four a step, then the last W bytes again (the bytes read twice hold no match).
    static int64_t IndexOfByte(const uint8_t* data, int64_t len, uint8_t byte)
    {
        if constexpr (W > 0) {
            if (len >= W) {
                const auto s = L::Splat(byte);
                const Mask head = L::Bits(L::Eq(L::Load(data), s));
                if (len <= 2 * W) {
                    return MatchOfTwo<true>(head, L::Bits(L::Eq(L::Load(data + len - W), s)), len);
                }
                if (head != 0) {
                    return LowestLane(head);
                }
                int64_t i = AlignedStart(data);
                // Eight vectors a step to the step holding the first match, which the loops
                // below then find.
                for (const int64_t lastWideStep = len - 8 * W; i <= lastWideStep; i += 8 * W) {
                    const auto eq = [&](int k) { return L::Eq(L::Load(data + i + k * W), s); };
                    const auto low = L::Or(L::Or(eq(0), eq(1)), L::Or(eq(2), eq(3)));
                    const auto high = L::Or(L::Or(eq(4), eq(5)), L::Or(eq(6), eq(7)));
                    if (L::Bits(L::Or(low, high)) != 0) {
                        break;
                    }
                }
                for (const int64_t lastStep = len - 4 * W; i <= lastStep; i += 4 * W) {
                    const auto e0 = L::Eq(L::Load(data + i), s);
                    const auto e1 = L::Eq(L::Load(data + i + W), s);
                    const auto e2 = L::Eq(L::Load(data + i + 2 * W), s);
                    const auto e3 = L::Eq(L::Load(data + i + 3 * W), s);
                    if (L::Bits(L::Or(L::Or(e0, e1), L::Or(e2, e3))) != 0) {
                        const Mask m[4] = {L::Bits(e0), L::Bits(e1), L::Bits(e2), L::Bits(e3)};
                        int k = 0;
                        while (m[k] == 0) {
                            ++k;
                        }
                        return i + k * W + LowestLane(m[k]);
                    }
                }
                for (; i + W <= len; i += W) {
                    if (const Mask m = L::Bits(L::Eq(L::Load(data + i), s)); m != 0) {
                        return i + LowestLane(m);
                    }
                }
                if (i < len) {
                    const Mask m = L::Bits(L::Eq(L::Load(data + len - W), s));
                    return m != 0 ? len - W + LowestLane(m) : -1;
                }
                return -1;
            }
        }
        for (int64_t i = 0; i < len; ++i) {
            if (data[i] == byte) {
                return i;
            }
        }
        return -1;
    }

    // The mirror image of IndexOfByte: up to 2W bytes, the first and the last W; longer, the last
    // W, aligned vectors down to the start, the first W bytes again.
    static int64_t LastIndexOfByte(const uint8_t* data, int64_t len, uint8_t byte)
    {
        if constexpr (W > 0) {
            if (len >= W) {
                const auto s = L::Splat(byte);
                const Mask tail = L::Bits(L::Eq(L::Load(data + len - W), s));
                if (len <= 2 * W) {
                    return MatchOfTwo<false>(L::Bits(L::Eq(L::Load(data), s)), tail, len);
                }
                if (tail != 0) {
                    return len - W + HighestLane(tail);
                }
                // [end, len) holds no match; data + end is the last aligned address up to data + len.
                int64_t end = len -
                    static_cast<int64_t>((reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(len)) &
                                         static_cast<uintptr_t>(W - 1));
                for (; end >= 4 * W; end -= 4 * W) {
                    const uint8_t* base = data + end - 4 * W;
                    const auto e0 = L::Eq(L::Load(base), s);
                    const auto e1 = L::Eq(L::Load(base + W), s);
                    const auto e2 = L::Eq(L::Load(base + 2 * W), s);
                    const auto e3 = L::Eq(L::Load(base + 3 * W), s);
                    if (L::Bits(L::Or(L::Or(e0, e1), L::Or(e2, e3))) != 0) {
                        const Mask m[4] = {L::Bits(e0), L::Bits(e1), L::Bits(e2), L::Bits(e3)};
                        int k = 3;
                        while (m[k] == 0) {
                            --k;
                        }
                        return end - 4 * W + k * W + HighestLane(m[k]);
                    }
                }
                for (; end >= W; end -= W) {
                    if (const Mask m = L::Bits(L::Eq(L::Load(data + end - W), s)); m != 0) {
                        return end - W + HighestLane(m);
                    }
                }
                if (end > 0) {
                    const Mask m = L::Bits(L::Eq(L::Load(data), s));
                    return m != 0 ? HighestLane(m) : -1;
                }
                return -1;
            }
        }
        for (int64_t end = len; end > 0;) {
            if (data[--end] == byte) {
                return end;
            }
        }
        return -1;
    }

    // Number of bytes b with lanes(vector) true and byteTest(b): counted per lane, 4 vectors a
    // step, the lane counters summed before they could wrap; texts shorter than a vector byte by
    // byte.
    template <class Lanes, class ByteTest>
    static int64_t CountLanes(const uint8_t* data, int64_t len, Lanes lanes, ByteTest byteTest)
    {
        int64_t total = 0;
        int64_t i = 0;
        if constexpr (W > 0) {
            // Four counters, one per vector of a step (independent adds), each below 256.
            constexpr int64_t kStepsPerSum = 255;
            while (len - i >= 4 * W) {
                auto acc0 = L::Zero();
                auto acc1 = L::Zero();
                auto acc2 = L::Zero();
                auto acc3 = L::Zero();
                for (int64_t steps = 0; steps < kStepsPerSum && len - i >= 4 * W; ++steps, i += 4 * W) {
                    acc0 = L::Sub(acc0, lanes(L::Load(data + i)));
                    acc1 = L::Sub(acc1, lanes(L::Load(data + i + W)));
                    acc2 = L::Sub(acc2, lanes(L::Load(data + i + 2 * W)));
                    acc3 = L::Sub(acc3, lanes(L::Load(data + i + 3 * W)));
                }
                total += static_cast<int64_t>(L::SumBytes(acc0) + L::SumBytes(acc1) + L::SumBytes(acc2) +
                                              L::SumBytes(acc3));
            }
            // Fewer than four vectors left: a population count of each mask (one bit a lane),
            // then the last W bytes again with the lanes already counted shifted out.
            const auto count = [](Mask m) { return static_cast<int64_t>(__builtin_popcountll(m)); };
            if (len >= W) {
                for (; len - i >= W; i += W) {
                    total += count(L::Bits(lanes(L::Load(data + i))));
                }
                if (i < len) {
                    const int64_t counted = i - (len - W);
                    total += count(L::Bits(lanes(L::Load(data + len - W))) >> (counted << L::kLaneShift));
                }
                return total;
            }
        }
        for (; i < len; ++i) {
            total += byteTest(data[i]) ? 1 : 0;
        }
        return total;
    }

    static int64_t CountOfByte(const uint8_t* data, int64_t len, uint8_t byte)
    {
        if constexpr (W > 0) {
            const auto s = L::Splat(byte);
            return CountLanes(
                data, len, [s](auto v) { return L::Eq(v, s); }, [byte](uint8_t b) { return b == byte; });
        } else {
            return CountLanes(data, len, nullptr, [byte](uint8_t b) { return b == byte; });
        }
    }

    static int64_t NonContinuationCount(const uint8_t* data, int64_t len)
    {
        const auto byteTest = [](uint8_t b) { return (b & 0xC0) != 0x80; };
        if constexpr (W > 0) {
            return CountLanes(
                data, len, [](auto v) { return L::NonContinuation(v); }, byteTest);
        } else {
            return CountLanes(data, len, nullptr, byteTest);
        }
    }

    static int64_t IndexesOfByte(const uint8_t* data, int64_t len, uint8_t byte, int64_t* out)
    {
        int64_t count = 0;
        int64_t i = 0;
        if constexpr (W > 0) {
            const auto s = L::Splat(byte);
            for (; i + W <= len; i += W) {
                for (Mask m = L::Bits(L::Eq(L::Load(data + i), s)); m != 0; m &= m - 1) {
                    out[count++] = i + LowestLane(m);
                }
            }
        }
        for (; i < len; ++i) {
            if (data[i] == byte) {
                out[count++] = i;
            }
        }
        return count;
    }

    template <class Word>
    static Word LoadWord(const uint8_t* p)
    {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    // The K bytes at a and b are equal: two fixed-width loads each, overlapping for K below 2 words.
    template <int K>
    static bool EqualShort(const uint8_t* a, const uint8_t* b)
    {
        if constexpr (K <= 3) {
            return LoadWord<uint16_t>(a) == LoadWord<uint16_t>(b) &&
                LoadWord<uint16_t>(a + K - 2) == LoadWord<uint16_t>(b + K - 2);
        } else if constexpr (K <= 7) {
            return LoadWord<uint32_t>(a) == LoadWord<uint32_t>(b) &&
                LoadWord<uint32_t>(a + K - 4) == LoadWord<uint32_t>(b + K - 4);
        } else {
            return LoadWord<uint64_t>(a) == LoadWord<uint64_t>(b) &&
                LoadWord<uint64_t>(a + K - 8) == LoadWord<uint64_t>(b + K - 8);
        }
    }

    // Needles of K = 2 to 16 bytes: candidates x with haystack[x] = needle[0] and
    // haystack[x + K - 1] = needle[K - 1], in blocks of W positions while a whole block fits, then
    // one position at a time. A block's one or two candidates are compared with fixed-width
    // loads; more are compared all at once, lane by lane over the middle bytes, so that a block
    // costs at most K vector compares whatever the text (linear without a budget).
    template <int K>
    static int64_t FindShort(const uint8_t* h, int64_t n, const uint8_t* p)
    {
        int64_t x = 0;
        if constexpr (W > 0) {
            const auto first = L::Splat(p[0]);
            const auto last = L::Splat(p[K - 1]);
            for (; x <= n - K - W; x += W) {
                Mask c = L::Bits(L::And(L::Eq(L::Load(h + x), first), L::Eq(L::Load(h + x + K - 1), last)));
                if (c == 0) {
                    continue;
                }
                if constexpr (K == 2) {
                    return x + LowestLane(c);
                }
                const Mask beyondFirst = c & (c - 1);
                if ((beyondFirst & (beyondFirst - 1)) != 0) {
                    auto middle = L::Eq(L::Load(h + x + 1), L::Splat(p[1]));
                    for (int j = 2; j < K - 1; ++j) {
                        middle = L::And(middle, L::Eq(L::Load(h + x + j), L::Splat(p[j])));
                    }
                    if (const Mask full = c & L::Bits(middle); full != 0) {
                        return x + LowestLane(full);
                    }
                    continue;
                }
                for (; c != 0; c &= c - 1) {
                    const int64_t at = x + LowestLane(c);
                    if (EqualShort<K>(h + at, p)) {
                        return at;
                    }
                }
            }
        }
        for (; x <= n - K; ++x) {
            if (h[x] == p[0] && h[x + K - 1] == p[K - 1] && EqualShort<K>(h + x, p)) {
                return x;
            }
        }
        return -1;
    }

    // Charges of the candidates that failed their compare, against the work budget.
    struct Budget {
        int64_t needleLen;
        int64_t spent = -(kBudgetSlack + 2 * needleLen);

        bool Exhausted(int64_t position)
        {
            spent += needleLen;
            return spent > kBudgetPerPosition * position;
        }
    };

    // The m >= 17 bytes at a and b are equal: vectors while m allows, else 8-byte words, the last
    // one overlapping.
    static bool EqualLong(const uint8_t* a, const uint8_t* b, int64_t m)
    {
        if constexpr (W > 0) {
            if (m >= W) {
                const Mask all = L::Bits(L::Eq(L::Zero(), L::Zero()));
                for (int64_t i = 0; i < m - W; i += W) {
                    if (L::Bits(L::Eq(L::Load(a + i), L::Load(b + i))) != all) {
                        return false;
                    }
                }
                return L::Bits(L::Eq(L::Load(a + m - W), L::Load(b + m - W))) == all;
            }
        }
        for (int64_t i = 0; i < m - 8; i += 8) {
            if (LoadWord<uint64_t>(a + i) != LoadWord<uint64_t>(b + i)) {
                return false;
            }
        }
        return LoadWord<uint64_t>(a + m - 8) == LoadWord<uint64_t>(b + m - 8);
    }

    // The needle byte the filter of needles above 16 bytes checks besides the first and last: the
    // first in [1, m - 2] unlike both ends, else the first unlike the first byte, else needle[1].
    // A byte unlike the ends rules out the runs and repeats that pass the first/last-byte test.
    static int64_t FilterIndex(const uint8_t* p, int64_t m)
    {
        int64_t unlikeFirst = 0;
        for (int64_t j = 1; j < m - 1; ++j) {
            if (p[j] != p[0]) {
                if (p[j] != p[m - 1]) {
                    return j;
                }
                unlikeFirst = unlikeFirst != 0 ? unlikeFirst : j;
            }
        }
        return unlikeFirst != 0 ? unlikeFirst : 1;
    }

    // Needles above 16 bytes: candidates x with haystack[x + i] = needle[i] at i = 0, m - 1 and
    // i = FilterIndex(needle, m), two blocks of W positions a step while they fit, then one block,
    // then one position at a time; each candidate compared whole, under the work budget
    // (string_kernel_table.h).
    static int64_t FindLong(const uint8_t* h, int64_t n, const uint8_t* p, int64_t m)
    {
        const int64_t j = FilterIndex(p, m);
        Budget budget{m};
        int64_t found = -1;
        // True once the candidate at settles the search (found holds the answer).
        const auto settles = [&](int64_t at) {
            if (EqualLong(h + at, p, m)) {
                found = at;
                return true;
            }
            if (budget.Exhausted(at)) {
                found = TwoWayFindFrom(h, n, p, m, at + 1);
                return true;
            }
            return false;
        };
        int64_t x = 0;
        if constexpr (W > 0) {
            const auto first = L::Splat(p[0]);
            const auto middle = L::Splat(p[j]);
            const auto last = L::Splat(p[m - 1]);
            const auto filter = [&](const uint8_t* at) {
                return L::And(L::And(L::Eq(L::Load(at), first), L::Eq(L::Load(at + m - 1), last)),
                              L::Eq(L::Load(at + j), middle));
            };
            const auto settlesAny = [&](int64_t base, Mask c) {
                for (; c != 0; c &= c - 1) {
                    if (settles(base + LowestLane(c))) {
                        return true;
                    }
                }
                return false;
            };
            for (; x <= n - m - 2 * W; x += 2 * W) {
                const auto c0 = filter(h + x);
                const auto c1 = filter(h + x + W);
                if (L::Bits(L::Or(c0, c1)) != 0 && (settlesAny(x, L::Bits(c0)) || settlesAny(x + W, L::Bits(c1)))) {
                    return found;
                }
            }
            for (; x <= n - m - W; x += W) {
                if (settlesAny(x, L::Bits(filter(h + x)))) {
                    return found;
                }
            }
        }
        for (; x <= n - m; ++x) {
            if (h[x] == p[0] && h[x + m - 1] == p[m - 1] && h[x + j] == p[j] && settles(x)) {
                return found;
            }
        }
        return -1;
    }

    static int64_t Find(const uint8_t* h, int64_t n, const uint8_t* p, int64_t m)
    {
        switch (m) {
            case 2: return FindShort<2>(h, n, p);
            case 3: return FindShort<3>(h, n, p);
            case 4: return FindShort<4>(h, n, p);
            case 5: return FindShort<5>(h, n, p);
            case 6: return FindShort<6>(h, n, p);
            case 7: return FindShort<7>(h, n, p);
            case 8: return FindShort<8>(h, n, p);
            case 9: return FindShort<9>(h, n, p);
            case 10: return FindShort<10>(h, n, p);
            case 11: return FindShort<11>(h, n, p);
            case 12: return FindShort<12>(h, n, p);
            case 13: return FindShort<13>(h, n, p);
            case 14: return FindShort<14>(h, n, p);
            case 15: return FindShort<15>(h, n, p);
            case 16: return FindShort<16>(h, n, p);
            default: return FindLong(h, n, p, m);
        }
    }

    static constexpr KernelTable Table(const char* name)
    {
        return {name, &Find, &NonContinuationCount, &IndexOfByte, &LastIndexOfByte, &CountOfByte, &IndexesOfByte};
    }
};

} // namespace Quorvel::Core::StringNatives
