// Comparison protocol: the defaults a type with its own compare gets, the builtin conformances,
// Ordering, and max/min. A type specialises ComparableTrait with its compare and any operators of
// its own; the defaults each call compare once:
//
//   template <> struct ComparableTrait<Version> : ComparableDefaults<Version> {
//       static Ordering compare(const Version& self, const Version& other) { ... }
//       static Bool less(const Version& self, const Version& other) { ... } // optional, own
//   };
//
// Such a type is Equatable through the same trait (its == and !=, own or default). Floats have
// two comparisons: compare (EQ whenever a NaN is involved, -0.0 EQ 0.0) and the IEEE operators.
#pragma once

#include <type_traits>

#include "std/core/array.h"
#include "std/core/equatable.h"

namespace Quorvel::Core {

template <typename T>
struct ComparableDefaults {
    static Bool equals(const T& self, const T& other)
    {
        return ComparableTrait<T>::compare(self, other) == Ordering::EQ;
    }
    static Bool greater(const T& self, const T& other)
    {
        return ComparableTrait<T>::compare(self, other) == Ordering::GT;
    }
    static Bool greaterOrEqual(const T& self, const T& other)
    {
        return ComparableTrait<T>::compare(self, other) != Ordering::LT;
    }
    static Bool less(const T& self, const T& other) { return ComparableTrait<T>::compare(self, other) == Ordering::LT; }
    static Bool lessOrEqual(const T& self, const T& other)
    {
        return ComparableTrait<T>::compare(self, other) != Ordering::GT;
    }
    // The negation of the type's ==, its own or the default.
    static Bool notEquals(const T& self, const T& other) { return !ComparableTrait<T>::equals(self, other); }
};

// A Comparable type's equality is that of its comparison protocol.
template <typename T>
requires HasCompare<T>
struct EquatableTrait<T> {
    static Bool equals(const T& self, const T& other) { return ComparableTrait<T>::equals(self, other); }
    static Bool notEquals(const T& self, const T& other) { return ComparableTrait<T>::notEquals(self, other); }
};

namespace Detail {

// LT when a < b, else GT when a > b, else EQ (so EQ for unordered floats).
template <typename V>
constexpr Ordering OrderOf(V a, V b)
{
    return a < b ? Ordering::LT : (a > b ? Ordering::GT : Ordering::EQ);
}

// The plain (for floats: IEEE 754) operators of V, for T whose values widen to V.
template <typename T, typename V, V (*Widen)(T)>
struct OwnOperators {
    static Ordering compare(const T& self, const T& other) { return OrderOf(Widen(self), Widen(other)); }
    static Bool equals(const T& self, const T& other) { return Widen(self) == Widen(other); }
    static Bool notEquals(const T& self, const T& other) { return Widen(self) != Widen(other); }
    static Bool greater(const T& self, const T& other) { return Widen(self) > Widen(other); }
    static Bool greaterOrEqual(const T& self, const T& other) { return Widen(self) >= Widen(other); }
    static Bool less(const T& self, const T& other) { return Widen(self) < Widen(other); }
    static Bool lessOrEqual(const T& self, const T& other) { return Widen(self) <= Widen(other); }
};

template <typename T>
constexpr T Same(T value)
{
    return value;
}

constexpr Float32 WidenFloat16(Float16 value)
{
    return value.ToFloat32();
}

} // namespace Detail

// The fixed-width integers and Float32/Float64: own compare and own operators.
template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, Bool>) struct ComparableTrait<T>
    : Detail::OwnOperators<T, T, &Detail::Same<T>> {
};

// Float16: widened exactly to Float32 and compared there.
template <>
struct ComparableTrait<Float16> : Detail::OwnOperators<Float16, Float32, &Detail::WidenFloat16> {
};

// IntNative, UIntNative and Rune: own compare, the default operators.
template <typename T>
requires(std::is_same_v<T, IntNative> || std::is_same_v<T, UIntNative> ||
         std::is_same_v<T, Rune>) struct ComparableTrait<T> : ComparableDefaults<T> {
    static Ordering compare(const T& self, const T& other)
    {
        using Rep = std::underlying_type_t<T>;
        return Detail::OrderOf(static_cast<Rep>(self), static_cast<Rep>(other));
    }
};

// Ordering orders its values LT < EQ < GT (not by tag).
template <>
struct ComparableTrait<Ordering> : ComparableDefaults<Ordering> {
    static Ordering compare(const Ordering& self, const Ordering& other)
    {
        constexpr int kRank[] = {0, 2, 1}; // by tag: LT, GT, EQ
        return Detail::OrderOf(kRank[static_cast<int>(self)], kRank[static_cast<int>(other)]);
    }
};

namespace Detail {

// m = a when First(a, b), else b (the second on a tie); then an element x replaces m when
// Replace(m, x), so the earliest of equal extreme elements stays.
template <typename T, Bool (*First)(const T&, const T&), Bool (*Replace)(const T&, const T&)>
T Extreme(T a, T b, Array<T> others)
{
    T m = First(a, b) ? a : b;
    for (Int64 i = 0; i < others.size(); ++i) {
        T x = others[i];
        if (Replace(m, x)) {
            m = x;
        }
    }
    return m;
}

} // namespace Detail

// The greatest of a, b and the elements of others: b on a tie of a and b, and among equal greatest
// elements of the array the earliest. Each comparison is T's > or < with the candidate as receiver.
template <Comparable T>
T max(T a, T b, Array<T> others)
{
    return Detail::Extreme<T, &ComparableTrait<T>::greater, &ComparableTrait<T>::less>(a, b, others);
}

// The least of a, b and the elements of others, the mirror image of max.
template <Comparable T>
T min(T a, T b, Array<T> others)
{
    return Detail::Extreme<T, &ComparableTrait<T>::less, &ComparableTrait<T>::greater>(a, b, others);
}

} // namespace Quorvel::Core
