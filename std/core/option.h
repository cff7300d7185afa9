// Option<T>: Some(value) or None, the optional value of lookups, iterators and optional fields.
// Layout, which fields of option type and generic code rely on:
//   - a class or interface reference: the pointer alone, null is None;
//   - a Closure: its two words, a null function is None;
//   - every other T (numbers, Bool, Rune, structs, Option itself): {Bool tag, T value}, tag false
//     is Some; the value slot of None holds zero.
// The closures of the members are called at most once, and only in the case the member names.
#pragma once

#include <cstddef>
#include <type_traits>

#include "std/core/closure.h"
#include "std/core/generic_class.h"
#include "std/core/value_interfaces.h"

namespace Quorvel::Core {

struct Exception;

// Throws NoneValueException with an empty message.
[[noreturn]] QV_CORE_API void ThrowNoneValue();

// A reference to a heap object: a class or interface reference, or a raw array.
template <typename T>
concept ObjectReference = std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <typename T>
struct Option;

template <typename T>
inline constexpr bool kIsOption = false;
template <typename T>
inline constexpr bool kIsOption<Option<T>> = true;

namespace Detail {

// The tuple (Bool, T).
template <typename T>
struct OptionLayout {
    Bool tag; // false: Some
    T value;

    QV_VALUE_REFERENCES(OptionLayout, value)

    Bool holds() const { return !tag; }
    static constexpr OptionLayout some(T v) { return {false, v}; }
    static constexpr OptionLayout none() { return {true, T{}}; }
};

template <ObjectReference T>
struct OptionLayout<T> {
    T value; // null: None

    QV_VALUE_REFERENCES(OptionLayout, value)

    Bool holds() const { return value != nullptr; }
    static constexpr OptionLayout some(T v) { return {v}; }
    static constexpr OptionLayout none() { return {nullptr}; }
};

template <typename R, typename... Args>
struct OptionLayout<Closure<R(Args...)>> {
    Closure<R(Args...)> value; // null function: None

    QV_VALUE_REFERENCES(OptionLayout, value)

    Bool holds() const { return value.function != nullptr; }
    static constexpr OptionLayout some(Closure<R(Args...)> v) { return {v}; }
    static constexpr OptionLayout none() { return {{nullptr, nullptr}}; }
};

} // namespace Detail

QV_TEMPLATE_FORWARD(Option, "std.core:Option", 1);

template <typename T>
struct Option : Detail::OptionLayout<T> {
    using Layout = Detail::OptionLayout<T>;

    static Option Some(T value) { return Option{Layout::some(value)}; }
    static Option None() { return Option{Layout::none()}; }

    Bool isSome() const { return this->holds(); }
    Bool isNone() const { return !this->holds(); }

    T getOrThrow() const
    {
        if (isNone()) {
            ThrowNoneValue();
        }
        return this->value;
    }

    // None: throws the exception the closure returns, unchanged.
    T getOrThrow(Closure<Exception*()> exception) const
    {
        if (isSome()) {
            return this->value;
        }
        QV_VCC_ThrowException(static_cast<void*>(exception()));
    }

    T getOrDefault(Closure<T()> fallback) const { return isSome() ? this->value : fallback(); }

    template <typename R>
    Option<R> map(Closure<R(T)> transform) const
    {
        return isSome() ? Option<R>::Some(transform(this->value)) : Option<R>::None();
    }

    Option filter(Closure<Bool(T)> predicate) const
    {
        if (isSome()) {
            T v = this->value;
            return predicate(v) ? Some(v) : None();
        }
        return None();
    }

    template <typename R>
    Option<R> flatMap(Closure<Option<R>(T)> transform) const
    {
        return isSome() ? transform(this->value) : Option<R>::None();
    }

    // Option<Option<U>>: the inner option of Some, None of None.
    T flatten() const requires kIsOption<T> { return isSome() ? this->value : T::None(); }

    // Both Some: T's equality with this option's value as the receiver.
    friend Bool operator==(const Option& a, const Option& b) requires Equatable<T>
    {
        if (a.isSome()) {
            return b.isSome() && EquatableTrait<T>::equals(a.value, b.value);
        }
        return b.isNone();
    }
    friend Bool operator!=(const Option& a, const Option& b) requires Equatable<T> { return !(a == b); }

    QV_GENERIC_VALUE(Option, Enum, T)
};

static_assert(sizeof(Option<Int64>) == 16 && offsetof(Detail::OptionLayout<Int64>, value) == 8);
static_assert(sizeof(Option<UInt8>) == 2);
static_assert(sizeof(Option<Object*>) == sizeof(void*));
static_assert(sizeof(Option<Option<Int64>>) == 24);
static_assert(sizeof(Option<Closure<void()>>) == 2 * sizeof(void*));

template <typename T>
Unit ifSome(Option<T> option, Closure<Unit(T)> action)
{
    if (option.isSome()) {
        action(option.value);
    }
    return {};
}

template <typename T>
Unit ifNone(Option<T> option, Closure<Unit()> action)
{
    if (option.isNone()) {
        action();
    }
    return {};
}

template <typename T>
requires Equatable<T>
struct EquatableTrait<Option<T>> {
    static Bool equals(const Option<T>& self, const Option<T>& other) { return self == other; }
};

// Some(v): v's hash unchanged; None: 0.
template <typename T>
requires HashableValue<T>
struct HashableTrait<Option<T>> {
    static Int64 hashCode(const Option<T>& self) { return self.isSome() ? HashableTrait<T>::hashCode(self.value) : 0; }
};

} // namespace Quorvel::Core
