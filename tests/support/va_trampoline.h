// Variadic trampolines for functions that take a va_list: a test calls the trampoline with
// plain arguments and the function under test receives them as `ap`.
#pragma once

#include <cstdarg>
#include <utility>

namespace QvTest {

// The result of a call made while a va_list is open, kept until it has been closed.
template <typename R>
struct VaResult {
    template <typename F>
    explicit VaResult(F&& call) : value(std::forward<F>(call)())
    {
    }
    R Get() { return std::move(value); }
    R value;
};
template <>
struct VaResult<void> {
    template <typename F>
    explicit VaResult(F&& call)
    {
        std::forward<F>(call)();
    }
    void Get() {}
};

} // namespace QvTest

// Defines `Ret Name Params`, whose parameter list ends in `Last, ...`; `Call` is evaluated with
// the arguments after `Last` open as the va_list `ap`, and its value is returned.
#define QV_TEST_VA_TRAMPOLINE(Ret, Name, Params, Last, Call)           \
    inline Ret Name Params                                             \
    {                                                                  \
        va_list ap;                                                    \
        va_start(ap, Last);                                            \
        ::QvTest::VaResult<Ret> result([&]() -> Ret { return Call; }); \
        va_end(ap);                                                    \
        return result.Get();                                           \
    }
