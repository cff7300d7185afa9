// Checked integer arithmetic of package code, the one way to compute with integers: add, sub,
// mul, div, rem, neg, shifts, narrowing and float-to-integer conversions throw the system's
// OverflowException or ArithmeticException with its exact texts. The few places that wrap call
// the operations named wrapping*.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "std/core/builtin_types.h"
#include "std/core/exception.h"

namespace Quorvel::Core {

// The integer types with their representation and their name in messages.
template <typename T>
struct IntegerType;

#define QV_INTEGER_TYPE(Type, Representation)           \
    template <>                                         \
    struct IntegerType<Type> {                          \
        using Rep = Representation;                     \
        static constexpr std::string_view name = #Type; \
    };
QV_INTEGER_TYPE(Int8, int8_t)
QV_INTEGER_TYPE(Int16, int16_t)
QV_INTEGER_TYPE(Int32, int32_t)
QV_INTEGER_TYPE(Int64, int64_t)
QV_INTEGER_TYPE(IntNative, intptr_t)
QV_INTEGER_TYPE(UInt8, uint8_t)
QV_INTEGER_TYPE(UInt16, uint16_t)
QV_INTEGER_TYPE(UInt32, uint32_t)
QV_INTEGER_TYPE(UInt64, uint64_t)
QV_INTEGER_TYPE(UIntNative, uintptr_t)
#undef QV_INTEGER_TYPE

template <typename T>
concept Integer = requires
{
    typename IntegerType<T>::Rep;
};

template <Integer T>
using RepOf = typename IntegerType<T>::Rep;

template <Integer T>
constexpr RepOf<T> ToRep(T value)
{
    return static_cast<RepOf<T>>(value);
}

template <Integer T>
constexpr T FromRep(RepOf<T> value)
{
    return static_cast<T>(value);
}

template <Integer T>
inline constexpr RepOf<T> kMin = std::numeric_limits<RepOf<T>>::min();
template <Integer T>
inline constexpr RepOf<T> kMax = std::numeric_limits<RepOf<T>>::max();

// Throwing: the compiled checks' way, through std.core's creators and the runtime's throw.
[[noreturn]] inline void ThrowOverflow(std::string_view message)
{
    Throw(QvCreateOverflowException(NewString(message)));
}

[[noreturn]] inline void ThrowArithmetic(std::string_view message)
{
    Throw(QvCreateArithmeticException(NewString(message)));
}

inline constexpr std::string_view kDividedByZero = "Divided by zero!";

template <Integer T>
[[noreturn]] void ThrowAboveMax()
{
    ThrowOverflow("The result would be greater than " + std::string(IntegerType<T>::name) + ".Max.");
}

template <Integer T>
[[noreturn]] void ThrowBelowMin()
{
    ThrowOverflow("The result would be less than " + std::string(IntegerType<T>::name) + ".Min.");
}

template <Integer T>
T add(T a, T b)
{
    RepOf<T> r;
    if (__builtin_add_overflow(ToRep(a), ToRep(b), &r)) {
        ThrowOverflow("add");
    }
    return FromRep<T>(r);
}

template <Integer T>
T sub(T a, T b)
{
    RepOf<T> r;
    if (__builtin_sub_overflow(ToRep(a), ToRep(b), &r)) {
        ThrowOverflow("sub");
    }
    return FromRep<T>(r);
}

template <Integer T>
T mul(T a, T b)
{
    RepOf<T> r;
    if (__builtin_mul_overflow(ToRep(a), ToRep(b), &r)) {
        ThrowOverflow("mul");
    }
    return FromRep<T>(r);
}

template <Integer T>
T div(T a, T b)
{
    if (ToRep(b) == 0) {
        ThrowArithmetic(kDividedByZero);
    }
    if constexpr (std::is_signed_v<RepOf<T>>) {
        if (ToRep(a) == kMin<T> && ToRep(b) == -1) {
            ThrowOverflow("div");
        }
    }
    return FromRep<T>(static_cast<RepOf<T>>(ToRep(a) / ToRep(b)));
}

// Remainder with the sign of the dividend; Min % -1 is 0.
template <Integer T>
T rem(T a, T b)
{
    if (ToRep(b) == 0) {
        ThrowArithmetic(kDividedByZero);
    }
    if constexpr (std::is_signed_v<RepOf<T>>) {
        if (ToRep(b) == -1) {
            return FromRep<T>(0);
        }
    }
    return FromRep<T>(static_cast<RepOf<T>>(ToRep(a) % ToRep(b)));
}

// Negation is 0 - a: Min overflows as a subtraction.
template <Integer T>
requires std::is_signed_v<RepOf<T>> T neg(T a)
{
    return sub(FromRep<T>(0), a);
}

// Conversion of an integer value to integer type To, checked against To's range.
template <Integer To, Integer From>
To narrow(From value)
{
    RepOf<From> v = ToRep(value);
    if (std::cmp_greater(v, kMax<To>)) {
        ThrowAboveMax<To>();
    }
    if (std::cmp_less(v, kMin<To>)) {
        ThrowBelowMin<To>();
    }
    return FromRep<To>(static_cast<RepOf<To>>(v));
}

// Conversion of a float to integer type To, truncating toward zero.
template <Integer To, std::floating_point From>
To floatToInt(From value)
{
    if (std::isnan(value) || std::isinf(value)) {
        ThrowOverflow("Casting Infinite or NaN value to integer.");
    }
    const From truncated = std::trunc(value);
    // kMax + 1 and kMin are powers of two, exact in every float type that can hold the range.
    const From upper = static_cast<From>(2) * static_cast<From>(kMax<To> / 2 + 1);
    if (truncated >= upper) {
        ThrowAboveMax<To>();
    }
    if (truncated < static_cast<From>(kMin<To>)) {
        ThrowBelowMin<To>();
    }
    return FromRep<To>(static_cast<RepOf<To>>(truncated));
}

template <Integer To>
To floatToInt(Float16 value)
{
    return floatToInt<To>(value.ToFloat32());
}

// Shifts: the count must be in [0, width of the left operand).
template <Integer T, Integer Count>
void CheckShiftCount(Count count)
{
    if constexpr (std::is_signed_v<RepOf<Count>>) {
        if (ToRep(count) < 0) {
            ThrowArithmetic("Overshift: Negative shift count!");
        }
    }
    if (std::cmp_greater_equal(ToRep(count), 8 * sizeof(RepOf<T>))) {
        ThrowArithmetic("Overshift: Value of right operand is greater than or equal to the width of left operand!");
    }
}

// Bits shifted out are dropped; the result keeps the left operand's type.
template <Integer T, Integer Count>
T shl(T a, Count count)
{
    CheckShiftCount<T>(count);
    using U = std::make_unsigned_t<RepOf<T>>;
    return FromRep<T>(static_cast<RepOf<T>>(static_cast<U>(static_cast<U>(ToRep(a)) << ToRep(count))));
}

// Arithmetic for signed types, logical for unsigned ones.
template <Integer T, Integer Count>
T shr(T a, Count count)
{
    CheckShiftCount<T>(count);
    return FromRep<T>(static_cast<RepOf<T>>(ToRep(a) >> ToRep(count)));
}

// The wrapping operations, for the places that are defined to wrap (modulo 2^width).
template <Integer T>
T wrappingAdd(T a, T b)
{
    using U = std::make_unsigned_t<RepOf<T>>;
    return FromRep<T>(static_cast<RepOf<T>>(static_cast<U>(static_cast<U>(ToRep(a)) + static_cast<U>(ToRep(b)))));
}

template <Integer T>
T wrappingSub(T a, T b)
{
    using U = std::make_unsigned_t<RepOf<T>>;
    return FromRep<T>(static_cast<RepOf<T>>(static_cast<U>(static_cast<U>(ToRep(a)) - static_cast<U>(ToRep(b)))));
}

template <Integer T>
T wrappingMul(T a, T b)
{
    using U = std::make_unsigned_t<RepOf<T>>;
    using Wide = std::conditional_t<(sizeof(U) < sizeof(unsigned)), unsigned, U>; // no int promotion
    return FromRep<T>(static_cast<RepOf<T>>(
        static_cast<U>(static_cast<Wide>(ToRep(a)) * static_cast<Wide>(static_cast<U>(ToRep(b))))));
}

// Conversion that keeps the low bits (a bit-pattern reinterpretation between widths).
template <Integer To, Integer From>
To wrappingConvert(From value)
{
    using U = std::make_unsigned_t<RepOf<To>>;
    return FromRep<To>(static_cast<RepOf<To>>(static_cast<U>(ToRep(value))));
}

// Conversion of an integer value to Rune: U+0000..U+10FFFF without the surrogates U+D800..U+DFFF,
// else OverflowException "in Rune(num), num is not a valid Unicode scalar value!".
template <Integer From>
Rune toRune(From value)
{
    const RepOf<From> v = ToRep(value);
    if (std::cmp_less(v, 0) || std::cmp_greater(v, 0x10FFFF) ||
        (std::cmp_greater_equal(v, 0xD800) && std::cmp_less_equal(v, 0xDFFF))) {
        ThrowOverflow("in Rune(num), num is not a valid Unicode scalar value!");
    }
    return static_cast<Rune>(static_cast<UInt32>(v));
}

} // namespace Quorvel::Core
