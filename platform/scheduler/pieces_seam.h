// The seam between the scheduler core (this stand-in) and the scheduler pieces of
// runtime/src/QVThread/src/: every function of the pieces that the core calls, and the constants
// both sides share. The core's files include this header, never the pieces' own headers
// (tests/platform/scheduler/seam_agreement.cpp checks the two declare the same functions).
#pragma once

#include <cstdint>

#include "platform/scheduler/sched_export.h"

struct Netpoll;
struct PollDesc;
struct QV_Schedule;
struct QV_QVThread;

// Value slots of a user thread, one per user-thread-local key.
constexpr uint32_t QVTHREAD_KEY_MAX = 9;
// The caller is not a user thread (a park, a key's Set).
constexpr uint32_t QV_SCHED_ERR_NOT_QVTHREAD = 0x10040205;

// User-thread-local keys: creation (QVThreadKeyCreate), and the clean-up at a thread's end.
QV_SCHED_API uint32_t QV_QVThreadKeyCreateInner(uint32_t* outKey, void (*destructor)(void* value));
QV_SCHED_API void QV_QVThreadKeysClean(QV_QVThread* thread);

// Netpoll: a deleted schedule ends its netpoll.
QV_SCHED_API void QV_NetpollExit(Netpoll* netpoll);

// The poll layer's poll step, the idle processors' and the parked poller's poll when no hook is
// registered. Weak: the core would run without a poll layer linked in (it is linked in with the
// monitor, which polls through it).
extern "C" int32_t QV_SchdpollAcquire(QV_Schedule* schedule, QV_QVThread** out, uint32_t max, int32_t timeoutMs)
    __attribute__((weak));
// The parked poller registers the schedule's wake-up eventfd as a wait descriptor; a deleted
// schedule queues it and frees its deferred-free list.
QV_SCHED_API PollDesc* QV_SchdpollAdd(int32_t fd);
QV_SCHED_API int QV_SchdpollDel(QV_Schedule* schedule, int32_t fd, PollDesc* pd, int32_t mode);
namespace Quorvel::Scheduler {
void SchdpollFreeList(QV_Schedule* schedule);
}

// The monitor, started on the default schedule.
QV_SCHED_API int QV_SchmonStart(QV_Schedule* schedule);
