// Value interfaces (equality, comparison, hashing, countable, to-text) as concepts over trait
// structs: static dispatch on the element type. A type conforms by specialising the trait; the
// receiver of each operation is the container's own element.
#pragma once

#include <concepts>

#include "std/core/builtin_types.h"

namespace Quorvel::Core {

enum class Ordering : UInt8 { LT, GT, EQ };

template <typename T>
struct EquatableTrait; // static Bool equals(const T& self, const T& other)
template <typename T>
struct ComparableTrait; // static Ordering compare(const T& self, const T& other)
template <typename T>
struct HashableTrait; // static Int64 hashCode(const T& self)
template <typename T>
struct CountableTrait; // static T next(const T& self, Int64 n); static Int64 position(const T& self)

template <typename T>
concept Equatable = requires(const T& a, const T& b) {
    { EquatableTrait<T>::equals(a, b) } -> std::same_as<Bool>;
};

template <typename T>
concept Comparable = requires(const T& a, const T& b) {
    { ComparableTrait<T>::compare(a, b) } -> std::same_as<Ordering>;
};

template <typename T>
concept Hashable = requires(const T& a) {
    { HashableTrait<T>::hashCode(a) } -> std::same_as<Int64>;
};

template <typename T>
concept Countable = requires(const T& a, Int64 n) {
    { CountableTrait<T>::next(a, n) } -> std::same_as<T>;
    { CountableTrait<T>::position(a) } -> std::same_as<Int64>;
};

} // namespace Quorvel::Core
