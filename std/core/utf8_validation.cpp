// The UTF-8 walk that finds the first fault of a byte range: a block at a time over ASCII
// (SSE2 and NEON 32 bytes, words elsewhere), a byte at a time from the first non-ASCII byte, so
// that the fault and its storage index are exactly those of the byte walk.
#include <bit>
#include <cstring>

#include "std/core/string_common.h"
#include "std/core/utf8_sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace Quorvel::Core {

namespace {

using Utf8::IsContinuation;
using Utf8::LeadClass;
using Utf8::SequenceFault;

// The number of ASCII bytes that p[0, n) starts with, found a block at a time; a tail shorter
// than a word is left to the caller (the count may stop short of the first non-ASCII byte there).
inline Int64 AsciiPrefix(const UInt8* p, Int64 n)
{
    Int64 i = 0;
#if defined(__SSE2__)
    for (; n - i >= 32; i += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        if (_mm_movemask_epi8(_mm_or_si128(lo, hi)) != 0) {
            const auto mask = static_cast<UInt32>(_mm_movemask_epi8(lo)) |
                (static_cast<UInt32>(_mm_movemask_epi8(hi)) << 16);
            return i + __builtin_ctz(mask);
        }
    }
#elif defined(__aarch64__)
    for (; n - i >= 32; i += 32) {
        if (vmaxvq_u8(vorrq_u8(vld1q_u8(p + i), vld1q_u8(p + i + 16))) >= 0x80) {
            break; // the words below find the byte
        }
    }
#endif
    constexpr UInt64 kHighBits = 0x8080808080808080ULL;
    for (; n - i >= 8; i += 8) {
        UInt64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (const UInt64 high = word & kHighBits; high != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return i + __builtin_ctzll(high) / 8;
            } else {
                return i + __builtin_clzll(high) / 8;
            }
        }
    }
    return i;
}

// The sequence fault at a lead byte of class n, or None with the index after the rune.
[[gnu::always_inline]] inline Utf8Fault::Kind StepNonAscii(const UInt8* p, Int64& i, Int64 end, int n)
{
    Utf8Fault::Kind kind;
    switch (n) {
        case 2: kind = SequenceFault<2>(p, i, end); break;
        case 3: kind = SequenceFault<3>(p, i, end); break;
        case 4: kind = SequenceFault<4>(p, i, end); break;
        case 0: return Utf8Fault::UnexpectedContinuation;
        default: return Utf8Fault::InvalidLead;
    }
    if (kind == Utf8Fault::None) {
        i += n;
    }
    return kind;
}

Utf8Fault FaultAt(const UInt8* p, Int64 i, Int64 end, Utf8Fault::Kind kind)
{
    const int n = LeadClass(p[i]);
    return Utf8Fault{kind, static_cast<UInt8>(n >= 2 && n <= 4 ? n : 0), p[i], i, end};
}

} // namespace

Utf8Fault findUtf8Fault(const RawArray<UInt8>* data, Int64 start, Int64 end)
{
    const UInt8* p = data->Elements();
    Int64 i = start;
    while (i < end) {
        const UInt8 b = p[i];
        if (b < 0x80) {
            // A short run byte by byte; from 8 bytes on, the rest of the run a block at a time.
            Int64 run = i + 1;
            while (run < end && run - i < 8 && p[run] < 0x80) {
                ++run;
            }
            i = run - i == 8 ? run + AsciiPrefix(p + run, end - run) : run;
            continue;
        }
        if (const Utf8Fault::Kind kind = StepNonAscii(p, i, end, LeadClass(b)); kind != Utf8Fault::None) {
            return FaultAt(p, i, end, kind);
        }
    }
    return Utf8Fault{Utf8Fault::None, 0, 0, end, end};
}

Utf8Fault findUtf8FaultScalar(const RawArray<UInt8>* data, Int64 start, Int64 end)
{
    const UInt8* p = data->Elements();
    for (Int64 i = start; i < end;) {
        const int n = LeadClass(p[i]);
        if (n == 1) {
            ++i;
        } else if (const Utf8Fault::Kind kind = StepNonAscii(p, i, end, n); kind != Utf8Fault::None) {
            return FaultAt(p, i, end, kind);
        }
    }
    return Utf8Fault{Utf8Fault::None, 0, 0, end, end};
}

} // namespace Quorvel::Core
