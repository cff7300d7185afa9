// Equality protocol: the default != and the builtin types that are Equatable only (Bool, Unit).
// A type with its own == (and maybe !=) specialises EquatableTrait and inherits the default:
//
//   template <> struct EquatableTrait<Point> : EquatableDefaults<Point> {
//       static Bool equals(const Point& self, const Point& other) { ... }
//   };
#pragma once

#include "std/core/value_interfaces.h"

namespace Quorvel::Core {

template <typename T>
struct EquatableDefaults {
    // The negation of the type's ==, its own or the default.
    static Bool notEquals(const T& self, const T& other) { return !EquatableTrait<T>::equals(self, other); }
};

template <>
struct EquatableTrait<Bool> : EquatableDefaults<Bool> {
    static Bool equals(const Bool& self, const Bool& other) { return self == other; }
};

template <>
struct EquatableTrait<Unit> : EquatableDefaults<Unit> {
    static Bool equals(const Unit&, const Unit&) { return true; }
};

} // namespace Quorvel::Core
