// Countable protocol: next(self, n) and position(self) of the ten integer types (next wraps modulo
// 2^width, never reporting overflow; position is the value sign- or zero-extended, UInt64 read as
// Int64) and of Rune (next in 32 bits, checked to be a scalar value).
#pragma once

#include <type_traits>

#include "std/core/checked.h"
#include "std/core/value_interfaces.h"

namespace Quorvel::Core {

template <Integer T>
struct CountableTrait<T> {
    static T next(const T& self, Int64 n) { return wrappingAdd(self, wrappingConvert<T>(n)); }
    static Int64 position(const T& self) { return wrappingConvert<Int64>(widen(self)); }

private:
    // Sign- or zero-extended to 64 bits.
    static auto widen(T value)
    {
        if constexpr (std::is_signed_v<RepOf<T>>) {
            return static_cast<Int64>(ToRep(value));
        } else {
            return static_cast<UInt64>(ToRep(value));
        }
    }
};

template <>
struct CountableTrait<Rune> {
    // The scalar value plus the low 32 bits of n, modulo 2^32; OverflowException "in Rune(num),
    // num is not a valid Unicode scalar value!" outside the scalar values.
    static Rune next(const Rune& self, Int64 n)
    {
        return toRune(wrappingAdd(static_cast<UInt32>(self), wrappingConvert<UInt32>(n)));
    }
    static Int64 position(const Rune& self) { return static_cast<Int64>(static_cast<UInt32>(self)); }
};

} // namespace Quorvel::Core
