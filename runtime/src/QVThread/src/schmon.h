// The monitor thread "schmon": polls every schedule's netpoll, preempts a user thread that has
// run a full slice, hands a processor held in a system call to another OS thread and trims the
// free user-thread pools.
#pragma once

#include <cstdint>

#include "platform/scheduler/sched_export.h"

struct QV_Schedule;
struct QV_Processor;
struct QV_ListNode;

// Error codes.
constexpr uint32_t SCHMON_ERR_NULL_SCHEDULE = 0x100a0000;
constexpr uint32_t SCHMON_ERR_THREAD_CREATE = 0x10040303;

// Slices (ns): with other work queued on the processor's schedule, and without.
constexpr uint64_t SCHMON_BUSY_SLICE_NS = 10'000'000;
constexpr uint64_t SCHMON_IDLE_SLICE_NS = 1'000'000'000;
// Least time (ns) between two preemption passes, and between two trimmings of the pools.
constexpr uint64_t SCHMON_CHECK_INTERVAL_NS = 10'000;
constexpr uint64_t SCHMON_TRIM_INTERVAL_NS = 5'000'000'000;
// How long one cycle waits in a schedule's netpoll (ms), or sleeps without one.
constexpr int32_t SCHMON_POLL_TIMEOUT_MS = 10;
// The user threads one poll of the monitor can ready.
constexpr uint32_t SCHMON_POLL_BATCH = 128;

// Starts the monitor on `schedule` (joinable, handle in the manager): 0, 0x100a0000 for a null
// schedule, or the pthread error number.
QV_SCHED_API int QV_SchmonStart(QV_Schedule* schedule);
QV_SCHED_API void* QV_SchmonEntry(void* schedule);
QV_SCHED_API void SchmonCycle(void);
QV_SCHED_API void QV_SchmonCheckAllProcessors(uint64_t now);
QV_SCHED_API int QV_SchmonProcessorPreemptCheck(QV_Processor* processor, uint64_t now, QV_Schedule* schedule);
QV_SCHED_API bool FastSchmonProcessorPreemptCheck(QV_Processor* processor);
QV_SCHED_API void QV_SchmonPreemptRunning(QV_Processor* processor);
QV_SCHED_API int QV_SchmonPreemptSyscall(QV_Processor* processor);
QV_SCHED_API void QV_SchmonQVThreadPoolClean(uint64_t now);
// Frees every user-thread record of the circular list, from its tail.
QV_SCHED_API void QV_SchmonRemovelistClear(QV_ListNode* list);

namespace Quorvel::Scheduler {
// Test control: forgets the times of the last preemption pass and of the last trimming.
void SchmonResetTimes();
} // namespace Quorvel::Scheduler
