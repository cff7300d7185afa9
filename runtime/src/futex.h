// Thin system-call wrappers of the runtime core.
#pragma once

#include <cstdint>

namespace VorneRuntime {

// futex(address, op, value) without time-out or second address: the call's result (-1 and
// errno on failure).
long Futex(const volatile int* address, int op, int value);
// The calling thread's kernel id.
int64_t GetTid();
int64_t GetPid();

} // namespace VorneRuntime
