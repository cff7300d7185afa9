// The two clocks of the scheduler pieces: monotonic nanoseconds and CPU ticks.
#pragma once

#include <cstdint>

#include "platform/scheduler/sched_export.h"

QV_SCHED_API uint64_t QV_CurrentNanotimeGet(void);
// x86-64: the time-stamp counter; AArch64: the virtual counter; 32-bit ARM: monotonic nanoseconds.
QV_SCHED_API uint64_t QV_CurrentCPUTicks(void);
