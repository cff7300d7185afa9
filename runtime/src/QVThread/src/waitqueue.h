// Wait queues: lists of parked user threads woken one at a time or all at once, optionally with
// a time-out per waiter, the building block of blocking primitives on user threads. Every
// operation may be given a check function, run under the queue's lock, that refuses it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/scheduler/sched_export.h"

struct QV_QVThread;
struct QV_Timer;
struct Waitqueue;

// One waiter, allocated by its parker and freed by whoever unlinks it (a waker or the time-out).
struct WaitqueueNode {
    WaitqueueNode* prev; // the previous waiter, or the queue's anchor for the first one
    WaitqueueNode* next;
    Waitqueue* queue;
    QV_QVThread* thread;
    int32_t* timedOut; // the parker's flag, set to 1 by the time-out; null for an untimed wait
    QV_Timer* timer;   // the time-out timer; null for an untimed wait and once released
};
static_assert(sizeof(WaitqueueNode) == 6 * sizeof(void*), "a node is six words");

// The anchor of the list: its `next` is the first waiter, whose `prev` points at the anchor.
// `prev` is never used.
struct WaitqueueAnchor {
    WaitqueueNode* prev;
    WaitqueueNode* next;
};

// Storage provided by the caller.
struct Waitqueue {
    pthread_mutex_t lock;          // guards the list and the counters' changes
    std::atomic<int32_t> waitNum;  // waiters queued (and a parker about to insert); -1: being deleted
    std::atomic<int32_t> timerNum; // waiters holding a time-out timer
    WaitqueueAnchor head;
    WaitqueueNode* tail; // the last waiter, null when empty
};

// A true result refuses the operation (WAITQUEUE_ERR_REFUSED).
typedef bool (*WaitqueueCheckFunc)(void* arg);

constexpr uint32_t WAITQUEUE_ERR_NULL_ARG = 0x10040401; // QV_WaitqueueNew of a null queue
constexpr uint32_t WAITQUEUE_ERR_NULL_QUEUE = 0x100d0001;
constexpr uint32_t WAITQUEUE_ERR_NOBODY = 0x100d0003;      // nobody to wake
constexpr uint32_t WAITQUEUE_ERR_REFUSED = 0x100d0004;     // refused by the check function
constexpr uint32_t WAITQUEUE_ERR_NO_NODE = 0x100d0005;     // node allocation failed
constexpr uint32_t WAITQUEUE_ERR_TIMER_PTR = 0x100d0006;   // a fired timer's node has no timer (logged)
constexpr uint32_t WAITQUEUE_ERR_TIMEOUT_ARG = 0x100d0007; // time-out below 1 ns
constexpr uint32_t WAITQUEUE_ERR_DELETING = 0x100d0008;    // the queue is marked for deletion
constexpr uint32_t WAITQUEUE_TIMED_OUT = 0x100d1000;       // the timed wait ended by its time-out

// A time-out of this many nanoseconds waits without limit.
constexpr int64_t WAITQUEUE_NO_TIMEOUT = INT64_MAX;
// The value of `waitNum` that refuses new waiters.
constexpr int32_t WAITQUEUE_DELETING = -1;

// 0, WAITQUEUE_ERR_NULL_ARG, or the mutex initialisation's error.
QV_SCHED_API uint32_t QV_WaitqueueNew(Waitqueue* queue);
// Destroys the lock; waiters still queued are left alone (the owner's duty).
QV_SCHED_API uint32_t QV_WaitqueueDelete(Waitqueue* queue);
// Parks the calling user thread on the queue, at the head or at the tail: 0 when woken,
// WAITQUEUE_TIMED_OUT when the time-out ended the wait, or an error (nothing queued then;
// QV_SCHED_ERR_NOT_QVTHREAD off a user thread).
QV_SCHED_API uint32_t QV_WaitqueuePark(Waitqueue* queue, int64_t timeoutNs, WaitqueueCheckFunc check, void* arg,
                                       bool atHead);
// Queues a node for the calling user thread on a queue whose lock the caller holds; the caller
// parks itself afterwards. `*out` receives the node (null when it cannot be allocated).
QV_SCHED_API uint32_t QV_WaitqueuePush(Waitqueue* queue, WaitqueueCheckFunc check, void* arg, WaitqueueNode** out,
                                       bool atHead);
// The park's unlock callback: releases the queue's lock; 0 keeps the thread parked.
QV_SCHED_API int QV_WaitqueueParkUnlock(void* queue, QV_QVThread* thread);
// The time-out timer's callback.
QV_SCHED_API void QV_WaitqueueCallback(void* node);
QV_SCHED_API uint32_t QV_WaitqueueWakeOne(Waitqueue* queue, WaitqueueCheckFunc check, void* arg);
QV_SCHED_API uint32_t QV_WaitqueueWakeAll(Waitqueue* queue, WaitqueueCheckFunc check, void* arg);
// Without locking: WAITQUEUE_ERR_REFUSED, else 0 when somebody waits, WAITQUEUE_ERR_NOBODY otherwise.
QV_SCHED_API uint32_t QV_WaitqueueWakePreparation(Waitqueue* queue, WaitqueueCheckFunc check, void* arg);
// A node of `thread` for `queue`, links unset; null when allocation fails.
QV_SCHED_API WaitqueueNode* QV_WaitqueueNodeNew(QV_QVThread* thread, Waitqueue* queue);
QV_SCHED_API uint32_t QV_WaitqueueCallbackCheck(WaitqueueCheckFunc check, void* arg);
// `waitNum` without locking; 0 for a null queue.
QV_SCHED_API int32_t QV_WaitqueueGetWaitNum(Waitqueue* queue);

namespace Quorvel::Scheduler {

// The owner's end of a queue: refuses (false, nothing changed) while somebody waits; otherwise
// marks it -1 under its lock, waits until no waker or time-out still touches it (`timerNum` 0,
// yielding meanwhile) and deletes it.
bool WaitqueueRetire(Waitqueue* queue);

} // namespace Quorvel::Scheduler
