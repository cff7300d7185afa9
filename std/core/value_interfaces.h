// Value protocols (equality, comparison, hashing, countable) as concepts over trait structs:
// static dispatch on the element type. A type conforms by specialising the trait; generic code
// calls only the traits, with the container's own element as the receiver (the first argument).
//
//   EquatableTrait<T>:  equals (==), notEquals (!=)
//   ComparableTrait<T>: compare, equals, notEquals, greater, greaterOrEqual, less, lessOrEqual
//   HashableTrait<T>:   hashCode
//   CountableTrait<T>:  next(self, n), position(self)
//
// A specialisation defines the operations the type has of its own and inherits the rest from
// EquatableDefaults<T> (equatable.h) or ComparableDefaults<T> (comparable.h); a Comparable type
// is Equatable through its ComparableTrait.
#pragma once

#include <concepts>

#include "std/core/builtin_types.h"

namespace Quorvel::Core {

// Tags in declaration order; the values order LT < EQ < GT (ComparableTrait<Ordering>).
enum class Ordering : UInt8 { LT, GT, EQ };

template <typename T>
struct EquatableTrait;
template <typename T>
struct ComparableTrait;
template <typename T>
struct HashableTrait;
template <typename T>
struct CountableTrait;

// The type's own compare: what makes it Comparable (and, through it, Equatable).
template <typename T>
concept HasCompare = requires(const T& a, const T& b)
{
    {
        ComparableTrait<T>::compare(a, b)
        } -> std::same_as<Ordering>;
};

template <typename T>
concept Equatable = requires(const T& a, const T& b)
{
    {
        EquatableTrait<T>::equals(a, b)
        } -> std::same_as<Bool>;
    {
        EquatableTrait<T>::notEquals(a, b)
        } -> std::same_as<Bool>;
};

template <typename T>
concept Comparable = HasCompare<T> && requires(const T& a, const T& b)
{
    {
        ComparableTrait<T>::equals(a, b)
        } -> std::same_as<Bool>;
    {
        ComparableTrait<T>::notEquals(a, b)
        } -> std::same_as<Bool>;
    {
        ComparableTrait<T>::greater(a, b)
        } -> std::same_as<Bool>;
    {
        ComparableTrait<T>::greaterOrEqual(a, b)
        } -> std::same_as<Bool>;
    {
        ComparableTrait<T>::less(a, b)
        } -> std::same_as<Bool>;
    {
        ComparableTrait<T>::lessOrEqual(a, b)
        } -> std::same_as<Bool>;
};

template <typename T>
concept HashableValue = requires(const T& a)
{
    {
        HashableTrait<T>::hashCode(a)
        } -> std::same_as<Int64>;
};

template <typename T>
concept Countable = requires(const T& a, Int64 n)
{
    {
        CountableTrait<T>::next(a, n)
        } -> std::same_as<T>;
    {
        CountableTrait<T>::position(a)
        } -> std::same_as<Int64>;
};

} // namespace Quorvel::Core
