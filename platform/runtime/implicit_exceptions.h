// The implicit exceptions the runtime raises itself (out of memory, stack overflow) through the
// raiser package code registered (QV_VCC_RegisterImplicitExceptionRaisers). The raiser is a
// managed function: on x86-64 it is called through QV_VCC_N2CStub, so its exception crosses the
// stub like any managed throwable; elsewhere it is called directly.
#pragma once

#include <cstdint>

namespace VorneRuntime {

// The raiser's kinds.
inline constexpr int64_t IMPLICIT_OUT_OF_MEMORY = 0;
inline constexpr int64_t IMPLICIT_STACK_OVERFLOW = 1;

// Calls the raiser with (kind, word); it throws. Without a raiser, or when it returns, the
// process ends with the fatal line `unraised`.
[[noreturn]] void RaiseImplicitException(int64_t kind, void* word, const char* unraised);

} // namespace VorneRuntime
