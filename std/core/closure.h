// Closures: {function, environment} pairs. The environment is an object in the package heap that
// holds the captured values; the function receives it as its first argument.
#pragma once

#include "std/core/object.h"

namespace Quorvel::Core {

template <typename Signature>
struct Closure;

template <typename R, typename... Args>
struct Closure<R(Args...)> {
    R (*function)(Object* environment, Args... args);
    Object* environment;

    QV_VALUE_REFERENCES(Closure, environment)

    R operator()(Args... args) const { return function(environment, args...); }
};
static_assert(sizeof(Closure<void()>) == 2 * sizeof(void*));

} // namespace Quorvel::Core
