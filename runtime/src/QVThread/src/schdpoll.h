// The poll layer: a poll descriptor per registered file descriptor with one waiter word per
// direction, the poll step that turns netpoll events into ready marks and runnable user threads,
// callback and notify descriptors, and the deferred free of deleted descriptors.
#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>

#include "platform/scheduler/sched_export.h"

struct QV_Schedule;
struct QV_QVThread;

// Which waiter word a wait or a ready mark uses (any non-zero value selects the write word).
enum SchdpollEventType : int32_t {
    SHCDPOLL_READ = 0,
    SHCDPOLL_WRITE = 1,
};

// Waiter word values; any other value is the address of the user thread parked on the word.
constexpr uintptr_t SCHDPOLL_WAITER_NONE = 0;
constexpr uintptr_t SCHDPOLL_WAITER_READY = 1;  // one readiness pending for the next wait
constexpr uintptr_t SCHDPOLL_WAITER_CLOSED = 2; // final: every wait fails

// Descriptor kinds.
enum : int32_t {
    SCHDPOLL_KIND_WAIT = 0,     // waiter words only
    SCHDPOLL_KIND_CALLBACK = 1, // callback on every event
    SCHDPOLL_KIND_ONESHOT = 2,  // callback on the next event, then the descriptor is freed
    SCHDPOLL_KIND_RAW = 3,      // callback receiving the raw event record
};

// Events of a read (0x2019) and of a write (0x1c) readiness.
constexpr uint32_t SCHDPOLL_READ_EVENTS = EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP;
constexpr uint32_t SCHDPOLL_WRITE_EVENTS = EPOLLOUT | EPOLLERR | EPOLLHUP;
// The registration of a wait descriptor (edge-triggering is added by the netpoll).
constexpr uint32_t SCHDPOLL_WAIT_EVENTS = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
// The largest number of events one poll step asks for.
constexpr uint32_t SCHDPOLL_MAX_EVENTS = 64;

// Error codes.
constexpr uint32_t SCHDPOLL_ERR_NULL_FUNC = 0x10040008;
constexpr uint32_t SCHDPOLL_ERR_NO_SCHEDULE = 0x10040009;
constexpr uint32_t SCHDPOLL_ERR_NULL_PD = 0x10040401;

// Kinds 1 and 2. A kind-3 callback (SchdpollRawCallback) is stored in the same field.
typedef void (*SchdpollCallback)(int32_t fd, uint32_t events, void* userData);
typedef void (*SchdpollRawCallback)(struct epoll_event* event, void* userData);
typedef void (*SchdpollNotifyFunc)(int32_t fd, uint32_t events, void* arg);

// The field's form of a kind-3 callback, and back (called only in its own type).
inline SchdpollCallback SchdpollRawAsCallback(SchdpollRawCallback raw)
{
    return reinterpret_cast<SchdpollCallback>(reinterpret_cast<void (*)(void)>(raw));
}
inline SchdpollRawCallback SchdpollCallbackAsRaw(SchdpollCallback callback)
{
    return reinterpret_cast<SchdpollRawCallback>(reinterpret_cast<void (*)(void)>(callback));
}

struct PollDesc {
    int32_t kind;
    std::atomic<uintptr_t> readWaiter;
    std::atomic<uintptr_t> writeWaiter;
    int32_t fd;                // a callback descriptor's file descriptor (0 in a wait descriptor)
    SchdpollCallback callback; // null in a wait descriptor
    void* userData;
    PollDesc* next; // the schedule's deferred-free list
};
static_assert(sizeof(void*) != 8 || sizeof(PollDesc) == 56, "the descriptor is seven words");

// What a notify descriptor carries to the user thread started for each of its events.
struct PollNotifyRecord {
    int32_t fd;
    uint32_t events; // the mask of the event being delivered
    SchdpollNotifyFunc func;
    void* arg;
};
static_assert(sizeof(void*) != 8 || sizeof(PollNotifyRecord) == 24, "the record is 24 bytes");

QV_SCHED_API int QV_SchdpollInit(void);
// The epoll descriptor of the current schedule's netpoll (-1 without one).
QV_SCHED_API int32_t QV_SchdpollInnerFd(void);
QV_SCHED_API PollDesc* QV_SchdpollAdd(int32_t fd);
// Mode 2 removes `fd` from the netpoll first; a non-null descriptor is queued for the deferred free.
QV_SCHED_API int QV_SchdpollDel(QV_Schedule* schedule, int32_t fd, PollDesc* pd, int32_t mode);
// On a user thread: true once the direction is ready, false once it is closed.
QV_SCHED_API bool QV_SchdpollWait(PollDesc* pd, SchdpollEventType direction);
// The park callback of a wait: 0 keeps the thread parked (its address is in the word), -1 resumes it.
QV_SCHED_API int QV_SchdpollWaitPark(void* word, QV_QVThread* thread);
// Marks a direction ready (`ready` 1) or closed (0); returns the parked thread it readied, if any.
QV_SCHED_API QV_QVThread* QV_SchdpollReady(PollDesc* pd, SchdpollEventType direction, uint32_t ready);
// Frees the current schedule's deferred-free list when no poll step holds the schedule.
QV_SCHED_API void QV_SchdpollFreePd(void);
QV_SCHED_API uint32_t InitEventsNum(uint32_t max);
QV_SCHED_API void QV_SchdpollAcquireCallback(PollDesc* pd, struct epoll_event* event);
// One poll step: the threads it readied go to `out` (at most `max`); 0 when another thread
// polls the schedule or it is not polled; -1 when the netpoll wait failed.
QV_SCHED_API int32_t QV_SchdpollAcquire(QV_Schedule* schedule, QV_QVThread** out, uint32_t max, int32_t timeoutMs);
QV_SCHED_API PollDesc* QV_SchdpollCallbackAdd(int32_t fd, uint32_t events, SchdpollCallback callback, void* userData,
                                              int32_t kind);
QV_SCHED_API PollDesc* QV_SchdpollNotifyAdd(int32_t fd, uint32_t events, SchdpollNotifyFunc func, void* arg);
QV_SCHED_API int QV_SchdpollNotifyDel(int32_t fd, PollDesc* pd);
QV_SCHED_API int QV_SchdpollNotifyCallback(int32_t fd, uint32_t events, PollNotifyRecord* record);
// Entry of a notify user thread; receives its copy of the record. Returns null.
QV_SCHED_API void* QV_SchdpollCallbackQVThread(void* record);

namespace Quorvel::Scheduler {
// QV_SchdpollAcquire that also tells whether it was refused (another thread polls the schedule,
// or it is not polled) rather than polling.
int32_t SchdpollStep(QV_Schedule* schedule, QV_QVThread** out, uint32_t max, int32_t timeoutMs, bool* refused);
// Frees every descriptor on the schedule's deferred-free list (a notify descriptor with its record).
void SchdpollFreeList(QV_Schedule* schedule);
} // namespace Quorvel::Scheduler
