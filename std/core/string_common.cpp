// The globals of string_common and their file initialiser, and UTF-8 range validation.
#include "std/core/string_common.h"

#include <cstring>

#include "std/core/illegal_argument_exception.h"
#include "std/core/string_builder.h"
#include "std/core/utf8_sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace Quorvel::Core {

Array<UInt8> EMPTY_UINT8_ARRAY;
RawArray<UInt8>* EMPTY_UINT8_RAW_ARRAY;
Array<Int64> EMPTY_INT64_ARRAY;
Array<String> EMPTY_STRING_ARRAY;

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
inline Utf8Fault::Kind StepNonAscii(const UInt8* p, Int64& i, Int64 end, int n)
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
            ++i;
            i += AsciiPrefix(p + i, end - i);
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

void throwUtf8Fault(const Utf8Fault& fault)
{
    const Int64 i = fault.index;
    const UInt8 n = fault.width;
    String message;
    switch (fault.kind) {
        case Utf8Fault::UnexpectedContinuation:
            message = BuildString(QV_STR("Invalid UTF-8: unexpected continuation byte '"), fault.byte,
                                  QV_STR("' at index '"), i, QV_STR("' (missing leading byte)."));
            break;
        case Utf8Fault::InvalidLead:
            message = BuildString(QV_STR("Invalid UTF-8: byte '"), fault.byte, QV_STR("' at index '"), i,
                                  QV_STR("' is not a valid UTF-8 leading byte."));
            break;
        case Utf8Fault::Truncated:
            message = BuildString(QV_STR("Invalid UTF-8: need "), n, QV_STR(" bytes from index '"), i,
                                  QV_STR("', but only '"), fault.end - i, QV_STR("' byte(s) available."));
            break;
        case Utf8Fault::NotAnEncoding:
            message = BuildString(QV_STR("Invalid UTF-8: byte sequence starting at index '"), i,
                                  QV_STR("' is not a valid "), n, QV_STR("-byte UTF-8 encoding."));
            break;
        case Utf8Fault::Overlong3:
            message = BuildString(QV_STR("Invalid UTF-8: overlong encoding at index '"), i,
                                  QV_STR("' (code point should use 2 bytes, not 3)."));
            break;
        case Utf8Fault::Surrogate:
            message = BuildString(QV_STR("Invalid UTF-8: surrogate code point U+D800-U+DFFF is not allowed at index '"),
                                  i, QV_STR("'."));
            break;
        case Utf8Fault::Overlong4:
            message = BuildString(QV_STR("Invalid UTF-8: overlong encoding at index '"), i,
                                  QV_STR("' (code point should use 3 bytes, not 4)."));
            break;
        case Utf8Fault::AboveMaximum:
        case Utf8Fault::None:
            message = BuildString(QV_STR("Invalid UTF-8: code point at index '"), i,
                                  QV_STR("' exceeds Unicode maximum U+10FFFF."));
            break;
    }
    ThrowNew<IllegalArgumentException>(message);
}

Unit checkInvalid(const RawArray<UInt8>* data, Int64 start, Int64 end)
{
    if (const Utf8Fault fault = findUtf8Fault(data, start, end); fault.kind != Utf8Fault::None) {
        throwUtf8Fault(fault);
    }
    return {};
}

namespace {

template <int N>
Rune CheckSequence(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    const UInt8* p = data->Elements();
    if (const Utf8Fault::Kind kind = SequenceFault<N>(p, index, end); kind != Utf8Fault::None) {
        throwUtf8Fault(Utf8Fault{kind, static_cast<UInt8>(N), p[index], index, end});
    }
    return Utf8::Decode<N>(p, index);
}

} // namespace

Rune checkUtf8Of2Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return CheckSequence<2>(data, index, end);
}

Rune checkUtf8Of3Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return CheckSequence<3>(data, index, end);
}

Rune checkUtf8Of4Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return CheckSequence<4>(data, index, end);
}

Bool checkUtf8Of2BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return SequenceFault<2>(data->Elements(), index, end) == Utf8Fault::None;
}

Bool checkUtf8Of3BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return SequenceFault<3>(data->Elements(), index, end) == Utf8Fault::None;
}

Bool checkUtf8Of4BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return SequenceFault<4>(data->Elements(), index, end) == Utf8Fault::None;
}

} // namespace Quorvel::Core

QV_DEFINE_FILE_INITIALISER(string_common)
{
    using namespace Quorvel::Core;
    EMPTY_UINT8_ARRAY = Array<UInt8>::make();
    EMPTY_UINT8_RAW_ARRAY = NewRawArray<UInt8>(0);
    EMPTY_INT64_ARRAY = Array<Int64>::make();
    EMPTY_STRING_ARRAY = Array<String>::make();
}
