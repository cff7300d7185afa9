// The runtime's one Concurrency, made on first use (the first thread entry point that needs the
// schedule): a schedule of type 1, so the thread that first uses it stays outside the schedule,
// with one processor per online CPU.
#pragma once

#include "runtime/src/concurrency.h"

namespace VorneRuntime {

// The schedule type the runtime uses: the creating thread is not bound as user thread 1.
inline constexpr ScheduleType RUNTIME_SCHEDULE_TYPE = 1;

// Made and initialised once (thread-safe); never destroyed.
Concurrency& RuntimeConcurrency();
// The same, or null while nothing has used it yet.
Concurrency* RuntimeConcurrencyIfMade();

} // namespace VorneRuntime
