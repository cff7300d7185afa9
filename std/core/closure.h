// Closures: {function, environment} pairs. The environment is an object in the package heap that
// holds the captured values; the function receives it as its first argument.
//
//   Closure<Int64(Int64)> twice = {[](Object*, Int64 x) { return x * 2; }, nullptr};  // no captures
//   Closure<Int64(Int64)> plusK = MakeClosure<Int64(Int64)>([k](Int64 x) { return x + k; });
#pragma once

#include <cstring>
#include <type_traits>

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

namespace Detail {

// The environment of a closure made from a C++ function object: the object's bytes after the
// header.
template <typename F>
struct ClosureEnvironment : Object {
    F captured;
};

template <typename F>
inline TypeInfo kClosureEnvironmentType = {.name = "closure environment",
                                           .kind = TypeKind::Class,
                                           .size = PayloadSize<ClosureEnvironment<F>>(),
                                           .alignment = AlignmentWord(alignof(ClosureEnvironment<F>)),
                                           .super = TypeInfoOfClass<Object>()};

template <typename Signature, typename F>
struct ClosureMaker;

template <typename R, typename... Args, typename F>
struct ClosureMaker<R(Args...), F> {
    static R Call(Object* environment, Args... args)
    {
        return static_cast<ClosureEnvironment<F>*>(environment)->captured(args...);
    }
};

} // namespace Detail

// A closure over a C++ function object whose captures are plain values (trivially copyable; no
// destructor ever runs): they are copied into a new environment object in the package heap.
template <typename Signature, typename F>
Closure<Signature> MakeClosure(const F& function)
{
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "captures live in the package heap: plain values only");
    using Environment = Detail::ClosureEnvironment<F>;
    auto* environment = static_cast<Environment*>(
        static_cast<Object*>(QV_VCC_NewObject(&Detail::kClosureEnvironmentType<F>, sizeof(Environment))));
    std::memcpy(static_cast<void*>(&environment->captured), static_cast<const void*>(&function), sizeof(F));
    return {&Detail::ClosureMaker<Signature, F>::Call, environment};
}

} // namespace Quorvel::Core
