// The UInt8 extension: the ASCII predicates and case mappings (Rune has the same ones, accepting
// exactly the same values; the mappings change nothing outside 'A'..'Z' / 'a'..'z').
#pragma once

#include "std/core/builtin_types.h"

namespace Quorvel::Core {

// Classifies and case-maps ASCII characters by comparing code values with fixed ranges. AsciiClass
// holds the tests over a UInt32; AsciiExtension widens its argument with code() and hands it to
// the test of the same name, so a byte and a rune go through the same comparisons. The functions
// keep no state and can be called in any order.
inline constexpr UInt8 ASCII_UPPER_TO_LOWER_DIFF = 32;

// The predicates over a code value (a byte, or a rune's scalar value).
namespace AsciiClass {
constexpr bool InRange(UInt32 v, UInt32 low, UInt32 high)
{
    return v >= low && v <= high;
}
constexpr bool isAscii(UInt32 v)
{
    return v <= 0x7F;
}
constexpr bool isAsciiUpperCase(UInt32 v)
{
    return InRange(v, 0x41, 0x5A);
}
constexpr bool isAsciiLowerCase(UInt32 v)
{
    return InRange(v, 0x61, 0x7A);
}
constexpr bool isAsciiLetter(UInt32 v)
{
    return isAsciiUpperCase(v) || isAsciiLowerCase(v);
}
constexpr bool isAsciiNumber(UInt32 v)
{
    return InRange(v, 0x30, 0x39);
}
constexpr bool isAsciiNumberOrLetter(UInt32 v)
{
    return isAsciiLetter(v) || isAsciiNumber(v);
}
constexpr bool isAsciiHex(UInt32 v)
{
    // Only A to F count among the letters, in both cases: 'f' (0x66) passes and 'g' (0x67) does
    // not.
    return isAsciiNumber(v) || InRange(v, 0x61, 0x66) || InRange(v, 0x41, 0x46);
}
constexpr bool isAsciiOct(UInt32 v)
{
    return InRange(v, 0x30, 0x37);
}
constexpr bool isAsciiWhiteSpace(UInt32 v)
{
    return InRange(v, 0x09, 0x0D) || v == 0x20;
}
constexpr bool isAsciiPunctuation(UInt32 v)
{
    // The four ranges are the gaps that digits and letters leave in 0x21..0x7E, so each graphic
    // character is exactly one of letter, number or punctuation.
    return InRange(v, 0x21, 0x2F) || InRange(v, 0x3A, 0x40) || InRange(v, 0x5B, 0x60) || InRange(v, 0x7B, 0x7E);
}
constexpr bool isAsciiControl(UInt32 v)
{
    // Overlaps with white space: tab (0x09) satisfies both tests, while space (0x20) is not a
    // control character.
    return v <= 0x1F || v == 0x7F;
}
constexpr bool isAsciiGraphic(UInt32 v)
{
    return InRange(v, 0x21, 0x7E);
}
constexpr UInt32 toAsciiLowerCase(UInt32 v)
{
    // 'A' (0x41) becomes 0x61, while '[' (0x5B), just past 'Z', comes back unchanged.
    return isAsciiUpperCase(v) ? v + ASCII_UPPER_TO_LOWER_DIFF : v;
}
constexpr UInt32 toAsciiUpperCase(UInt32 v)
{
    return isAsciiLowerCase(v) ? v - ASCII_UPPER_TO_LOWER_DIFF : v;
}
} // namespace AsciiClass

// The extension's members over T (UInt8 or Rune), each the AsciiClass test of the code value.
template <typename T>
struct AsciiExtension {
    // The value stays unsigned, so byte 0xE9 becomes 233 and fails every predicate.
    static constexpr UInt32 code(T value) { return static_cast<UInt32>(value); }
    static constexpr Bool isAscii(T v) { return AsciiClass::isAscii(code(v)); }
    static constexpr Bool isAsciiLetter(T v) { return AsciiClass::isAsciiLetter(code(v)); }
    static constexpr Bool isAsciiNumber(T v) { return AsciiClass::isAsciiNumber(code(v)); }
    static constexpr Bool isAsciiNumberOrLetter(T v) { return AsciiClass::isAsciiNumberOrLetter(code(v)); }
    static constexpr Bool isAsciiHex(T v) { return AsciiClass::isAsciiHex(code(v)); }
    static constexpr Bool isAsciiOct(T v) { return AsciiClass::isAsciiOct(code(v)); }
    static constexpr Bool isAsciiLowerCase(T v) { return AsciiClass::isAsciiLowerCase(code(v)); }
    static constexpr Bool isAsciiUpperCase(T v) { return AsciiClass::isAsciiUpperCase(code(v)); }
    static constexpr Bool isAsciiWhiteSpace(T v) { return AsciiClass::isAsciiWhiteSpace(code(v)); }
    static constexpr Bool isAsciiPunctuation(T v) { return AsciiClass::isAsciiPunctuation(code(v)); }
    static constexpr Bool isAsciiControl(T v) { return AsciiClass::isAsciiControl(code(v)); }
    static constexpr Bool isAsciiGraphic(T v) { return AsciiClass::isAsciiGraphic(code(v)); }
    // The cast back to UInt8 loses nothing: a mapped letter stays below 0x80 and other values are
    // returned as they came.
    static constexpr T toAsciiLowerCase(T v) { return static_cast<T>(AsciiClass::toAsciiLowerCase(code(v))); }
    static constexpr T toAsciiUpperCase(T v) { return static_cast<T>(AsciiClass::toAsciiUpperCase(code(v))); }
};

struct ByteExtension : AsciiExtension<UInt8> {};

} // namespace Quorvel::Core
