// One-shot timers of the scheduler core, run on one timer thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/scheduler/sched_export.h"

struct QV_Timer;
typedef void (*QV_TimerFunc)(void* arg);

// QV_TimerTryStop's result when the callback has already been claimed by the timer thread.
constexpr uint32_t QV_TIMER_ERR_FIRING = 0x100b0008;

// Calls `func(arg)` on the timer thread once `ns` nanoseconds (relative, <= 0: at once; the
// deadline saturates at the clock's end) have passed. `period` must be 0 (one-shot); null for a null function or a
// non-zero period.
QV_SCHED_API QV_Timer* QV_TimerNew(int64_t ns, uint64_t period, QV_TimerFunc func, void* arg);
// 0 when the timer was stopped before its callback was claimed; QV_TIMER_ERR_FIRING otherwise.
QV_SCHED_API uint32_t QV_TimerTryStop(QV_Timer* timer);
// Frees the timer; a pending one is cancelled first. Safe inside the timer's own callback.
QV_SCHED_API void QV_TimerRelease(QV_Timer* timer);
// Sleeps `ns` nanoseconds: a user thread parks (its processor runs others), any other thread
// sleeps in the kernel. Returns 0.
QV_SCHED_API int QV_TimerSleep(int64_t ns);

namespace Quorvel::Scheduler {

// The deadline of a timer made at `now` for `ns` nanoseconds: `now` for ns <= 0, the clock's
// last instant when the sum would pass it (a timer of INT64_MAX ns never fires in practice).
std::chrono::steady_clock::time_point TimerDeadline(std::chrono::steady_clock::time_point now, int64_t ns);
// Test control: the next `count` QV_TimerNew calls fail (return null).
void FailNextTimers(int count);
// Test control: whether the timer thread has claimed the timer's callback (it is running or ran).
bool TimerClaimed(const QV_Timer* timer);

} // namespace Quorvel::Scheduler
