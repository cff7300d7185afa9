// The UTF-8 sequence tests shared by validation and decoding (internal to std.core): the byte
// classes of a lead byte, the first fault of one N-byte sequence in the fixed test order, and
// its decoding.
#pragma once

#include "std/core/string_common.h"

namespace Quorvel::Core::Utf8 {

inline bool IsContinuation(UInt8 b)
{
    return (b & 0xC0) == 0x80;
}

// 1 below 0x80, 0 for a continuation byte, 2 to 4 for a lead, 5 for 0xF8..0xFF.
inline int LeadClass(UInt8 b)
{
    if (b < 0x80) {
        return 1;
    }
    if (b < 0xC0) {
        return 0;
    }
    if (b < 0xE0) {
        return 2;
    }
    if (b < 0xF0) {
        return 3;
    }
    return b < 0xF8 ? 4 : 5;
}

// The first fault of the N-byte sequence at p[index] (the text ends at end): availability, form,
// then the overlong, surrogate and maximum tests of N.
template <int N>
inline Utf8Fault::Kind SequenceFault(const UInt8* p, Int64 index, Int64 end)
{
    if (end - index < N) {
        return Utf8Fault::Truncated;
    }
    const UInt8 b0 = p[index];
    const UInt8 b1 = p[index + 1];
    bool form = IsContinuation(b1);
    if constexpr (N >= 3) {
        form = form && IsContinuation(p[index + 2]);
    }
    if constexpr (N == 4) {
        form = form && IsContinuation(p[index + 3]);
    }
    if constexpr (N == 2) {
        form = form && (b0 & 0x1E) != 0;
    }
    if (!form) {
        return Utf8Fault::NotAnEncoding;
    }
    if constexpr (N == 3) {
        if ((b0 & 0x0F) == 0 && (b1 & 0x20) == 0) {
            return Utf8Fault::Overlong3;
        }
        if ((b0 & 0x0F) == 0x0D && (b1 & 0x20) != 0) {
            return Utf8Fault::Surrogate;
        }
    }
    if constexpr (N == 4) {
        if ((b0 & 0x07) > 4) {
            return Utf8Fault::AboveMaximum;
        }
        if ((b0 & 0x07) == 0 && (b1 & 0x30) == 0) {
            return Utf8Fault::Overlong4;
        }
        if ((b0 & 0x07) == 4 && (b1 & 0x30) != 0) {
            return Utf8Fault::AboveMaximum;
        }
    }
    return Utf8Fault::None;
}

// The rune of a valid N-byte sequence at p[index].
template <int N>
inline Rune Decode(const UInt8* p, Int64 index)
{
    const UInt32 b0 = p[index];
    const UInt32 b1 = p[index + 1] & 0x3Fu;
    if constexpr (N == 2) {
        return static_cast<Rune>(((b0 & 0x1Fu) << 6) | b1);
    } else if constexpr (N == 3) {
        return static_cast<Rune>(((b0 & 0x0Fu) << 12) | (b1 << 6) | (p[index + 2] & 0x3Fu));
    } else {
        return static_cast<Rune>(((b0 & 0x07u) << 18) | (b1 << 12) | ((p[index + 2] & 0x3Fu) << 6) |
                                 (p[index + 3] & 0x3Fu));
    }
}

} // namespace Quorvel::Core::Utf8
