// The poll layer over the schedule's netpoll: wait descriptors, the poll step, callback and
// notify descriptors and the deferred free.
#include "runtime/src/QVThread/src/schdpoll.h"

#include <cstdlib>

#include "edgeguard/edgeguard.h"
#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/netpoll.h"
#include "runtime/src/QVThread/src/page_size.h"

// Turns epoll events into runnable user threads or callback calls. A descriptor is allocated,
// registered with a netpoll and handed back as the event's data pointer, so the poll step reaches
// it without a lookup. A waiting thread and the poll step meet in the atomic waiter word of one
// direction, which holds a mark or the parked thread's address. The schedule mutex admits one poll
// step at a time. Deletion queues a descriptor instead of freeing it, because the events of a step
// under way may still point at it.
QV_PAGE_SIZE_CONSTRUCTOR()

namespace {

QV_ThreadLocal* Tls()
{
    return QV_GGetTlsFunc();
}

// The netpoll pointer is set once, under the schedule mutex, and read without it.
Netpoll* NetpollOf(QV_Schedule* schedule)
{
    return __atomic_load_n(&schedule->netpoll, __ATOMIC_ACQUIRE);
}

QV_Schedule* DefaultSchedule()
{
    return __atomic_load_n(&QV_GScheduleManager.defaultSchedule, __ATOMIC_ACQUIRE);
}

// Creates the schedule's netpoll on first use (double-checked under the schedule mutex).
void EnsureNetpoll(QV_Schedule* schedule)
{
    if (schedule == nullptr || NetpollOf(schedule) != nullptr) {
        return;
    }
    pthread_mutex_lock(&schedule->mutex);
    // Another thread may have created the netpoll between the first test and the lock; a second
    // one would replace it and lose its registrations.
    if (NetpollOf(schedule) == nullptr) {
        // The release store pairs with the acquire load in NetpollOf: whoever sees the pointer
        // also sees the netpoll's contents. A null result leaves the field null, so a later call
        // tries again.
        __atomic_store_n(&schedule->netpoll, QV_NetpollCreate(), __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&schedule->mutex);
}

std::atomic<uintptr_t>& Word(PollDesc* pd, SchdpollEventType direction)
{
    return direction == SHCDPOLL_READ ? pd->readWaiter : pd->writeWaiter;
}

// A zeroed descriptor, or null (logged).
PollDesc* NewDesc()
{
    auto* pd = static_cast<PollDesc*>(malloc(sizeof(PollDesc)));
    if (pd == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, QV_SCHED_ERR_NO_MEMORY, "malloc failed, size: %u",
                     static_cast<unsigned int>(sizeof(PollDesc)));
        return nullptr;
    }
    // The zero fill also leaves `callback` null, which is how SchdpollStep tells a wait descriptor
    // from a callback one.
    memset_s(pd, sizeof(PollDesc), 0, sizeof(PollDesc));
    pd->readWaiter.exchange(SCHDPOLL_WAITER_NONE);
    pd->writeWaiter.exchange(SCHDPOLL_WAITER_NONE);
    pd->kind = SCHDPOLL_KIND_WAIT;
    return pd;
}

// Adapts the notify callback to the descriptor's callback type.
void NotifyEvent(int32_t fd, uint32_t events, void* record)
{
    QV_SchdpollNotifyCallback(fd, events, static_cast<PollNotifyRecord*>(record));
}

// A notify descriptor owns its record: both go together.
void FreeDesc(PollDesc* pd)
{
    // The callback's address identifies a notify descriptor. For other descriptors `userData`
    // belongs to whoever registered them and is left alone.
    if (pd->callback == NotifyEvent) {
        free(pd->userData);
    }
    free(pd);
}

void PushDeferred(QV_Schedule* schedule, PollDesc* pd)
{
    // The list has its own lock because a poll step holds the schedule mutex through its whole
    // wait; a deletion can queue meanwhile without blocking on it.
    pthread_spin_lock(&schedule->freeLock);
    pd->next = schedule->freeHead;
    schedule->freeHead = pd;
    pthread_spin_unlock(&schedule->freeLock);
}

} // namespace

void Quorvel::Scheduler::SchdpollFreeList(QV_Schedule* schedule)
{
    // Detaches the whole list under the lock and frees it outside, so the spin lock covers two
    // assignments. Descriptors queued meanwhile start a new list for the next call.
    pthread_spin_lock(&schedule->freeLock);
    PollDesc* pd = schedule->freeHead;
    schedule->freeHead = nullptr;
    pthread_spin_unlock(&schedule->freeLock);
    while (pd != nullptr) {
        PollDesc* next = pd->next;
        FreeDesc(pd);
        pd = next;
    }
}

QV_SCHED_API int QV_SchdpollInit(void)
{
    EnsureNetpoll(Tls()->schedule);
    return 0;
}

QV_SCHED_API int32_t QV_SchdpollInnerFd(void)
{
    QV_Schedule* schedule = Tls()->schedule;
    EnsureNetpoll(schedule);
    Netpoll* netpoll = schedule != nullptr ? NetpollOf(schedule) : nullptr;
    return netpoll != nullptr ? netpoll->epfd : -1;
}

QV_SCHED_API PollDesc* QV_SchdpollAdd(int32_t fd)
{
    QV_Schedule* schedule = Tls()->schedule;
    EnsureNetpoll(schedule);
    PollDesc* pd = NewDesc();
    if (pd == nullptr) {
        return nullptr;
    }
    Netpoll* netpoll = schedule != nullptr ? NetpollOf(schedule) : nullptr;
    if (QV_NetpollAdd(netpoll, fd, pd, SCHDPOLL_WAIT_EVENTS) != 0) {
        free(pd);
        return nullptr;
    }
    return pd;
}

QV_SCHED_API int QV_SchdpollDel(QV_Schedule* schedule, int32_t fd, PollDesc* pd, int32_t mode)
{
    if (schedule == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null");
        return SCHDPOLL_ERR_NO_SCHEDULE;
    }
    if (mode == 2) {
        // Removal comes before queueing, so that later waits no longer report the descriptor by
        // the time it can be freed. If removal fails, the descriptor is not queued and stays valid
        // for the caller.
        int rc = QV_NetpollDel(NetpollOf(schedule), fd);
        if (rc != 0) {
            return rc;
        }
    }
    if (pd != nullptr) {
        PushDeferred(schedule, pd);
    }
    return 0;
}

QV_SCHED_API bool QV_SchdpollWait(PollDesc* pd, SchdpollEventType direction)
{
    std::atomic<uintptr_t>& word = Word(pd, direction);
    uintptr_t seen = word.load();
    for (;;) {
        // A failed exchange below reloads `seen`, so a close that overtakes a pending readiness is
        // noticed here on the next turn.
        if (seen == SCHDPOLL_WAITER_CLOSED) {
            return false;
        }
        if (seen != SCHDPOLL_WAITER_READY) {
            break;
        }
        // Consumes the pending readiness unless a close replaced it meanwhile.
        if (word.compare_exchange_weak(seen, SCHDPOLL_WAITER_NONE)) {
            return true;
        }
    }
    // A mark set after the loop above is not lost: the park callback finds it in the word and
    // refuses to park.
    QV_QVThreadPark(QV_SchdpollWaitPark, TRACE_EV_BLOCK_NETPOLL, &word);
    uintptr_t ready = SCHDPOLL_WAITER_READY;
    // Once resumed, the word tells why. Ready (1) is swapped back to none (0) and gives true;
    // closed (2) fails the exchange, stays in place and gives false.
    return word.compare_exchange_strong(ready, SCHDPOLL_WAITER_NONE);
}

QV_SCHED_API int QV_SchdpollWaitPark(void* word, QV_QVThread* thread)
{
    auto* waiter = static_cast<std::atomic<uintptr_t>*>(word);
    uintptr_t seen = SCHDPOLL_WAITER_NONE;
    // Stores the thread's address only while no mark is set. After a failed exchange `seen` holds
    // the current value: 1 or 2 ends the park with -1, while a spurious failure leaves it at 0 and
    // retries.
    while (!waiter->compare_exchange_weak(seen, reinterpret_cast<uintptr_t>(thread))) {
        if (seen == SCHDPOLL_WAITER_READY || seen == SCHDPOLL_WAITER_CLOSED) {
            return -1;
        }
    }
    return 0;
}

QV_SCHED_API QV_QVThread* QV_SchdpollReady(PollDesc* pd, SchdpollEventType direction, uint32_t ready)
{
    std::atomic<uintptr_t>& word = Word(pd, direction);
    const uintptr_t mark = ready != 0 ? SCHDPOLL_WAITER_READY : SCHDPOLL_WAITER_CLOSED;
    uintptr_t old = word.load();
    do {
        // Closed is final, and repeated ready marks merge. With the word at 0, two ready calls
        // leave it at 1, and one later wait takes it back to 0; with the word at 2, a ready call
        // changes nothing.
        if (old == SCHDPOLL_WAITER_CLOSED || old == mark) {
            return nullptr;
        }
    } while (!word.compare_exchange_weak(old, mark));
    // No thread was parked. The old value can be ready here only when a close has just overwritten
    // it.
    if (old == SCHDPOLL_WAITER_NONE || old == SCHDPOLL_WAITER_READY) {
        return nullptr;
    }
    auto* thread = reinterpret_cast<QV_QVThread*>(old);
    uint32_t parked = QVTHREAD_PARKED;
    // The thread is handed out only if this exchange moves it from parked to ready, so two callers
    // cannot both make it runnable.
    if (!thread->state.compare_exchange_strong(parked, QVTHREAD_READY)) {
        return nullptr;
    }
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_UNBLOCK, -1, Tls()->qvthread, 2, QV_QVThreadGetId(thread),
                          static_cast<uint64_t>(TRACE_STACK_SCHDPOLL_READY));
    return thread;
}

QV_SCHED_API void QV_SchdpollFreePd(void)
{
    QV_Schedule* schedule = Tls()->schedule;
    // A poll step under way may still hold events of listed descriptors: its poller frees them.
    if (schedule == nullptr || pthread_mutex_trylock(&schedule->mutex) != 0) {
        return;
    }
    Quorvel::Scheduler::SchdpollFreeList(schedule);
    pthread_mutex_unlock(&schedule->mutex);
}

QV_SCHED_API uint32_t InitEventsNum(uint32_t max)
{
    // One event can ready both a reader and a writer, so only half of `max` is asked for: 20 gives
    // 10 and 1 gives 0. From 128 upwards the result stays at 64, the size of the step's event
    // array.
    return (max < 2 * SCHDPOLL_MAX_EVENTS ? max : 2 * SCHDPOLL_MAX_EVENTS) / 2;
}

QV_SCHED_API void QV_SchdpollAcquireCallback(PollDesc* pd, struct epoll_event* event)
{
    switch (pd->kind) {
        case SCHDPOLL_KIND_CALLBACK: pd->callback(pd->fd, event->events, pd->userData); break;
        case SCHDPOLL_KIND_ONESHOT:
            pd->callback(pd->fd, event->events, pd->userData);
            // The descriptor is gone once its callback has returned, so the callback must not
            // queue it for the deferred free as well.
            FreeDesc(pd);
            break;
        case SCHDPOLL_KIND_RAW: SchdpollCallbackAsRaw(pd->callback)(event, pd->userData); break;
        default: break;
    }
}

QV_SCHED_API int32_t QV_SchdpollAcquire(QV_Schedule* schedule, QV_QVThread** out, uint32_t max, int32_t timeoutMs)
{
    bool refused;
    return Quorvel::Scheduler::SchdpollStep(schedule, out, max, timeoutMs, &refused);
}

int32_t Quorvel::Scheduler::SchdpollStep(QV_Schedule* schedule, QV_QVThread** out, uint32_t max, int32_t timeoutMs,
                                         bool* refused)
{
    *refused = true;
    // Tries the lock instead of waiting for it, since its holder may sit in the netpoll for the
    // full timeout. `refused` is still true on this exit and on the next.
    if (schedule == nullptr || pthread_mutex_trylock(&schedule->mutex) != 0) {
        return 0;
    }
    if (schedule->runState.load() == SCHEDULE_NO_POLL) {
        pthread_mutex_unlock(&schedule->mutex);
        return 0;
    }
    *refused = false;
    struct epoll_event events[SCHDPOLL_MAX_EVENTS];
    int n = QV_NetpollWait(NetpollOf(schedule), events, static_cast<int32_t>(InitEventsNum(max)), timeoutMs);
    // A timeout or failure leaves the deferred list untouched; a later step or QV_SchdpollFreePd
    // empties it.
    if (n <= 0) {
        pthread_mutex_unlock(&schedule->mutex);
        return n;
    }
    int32_t count = 0;
    for (int i = 0; i < n; ++i) {
        auto* pd = static_cast<PollDesc*>(events[i].data.ptr);
        uint32_t mask = events[i].events;
        if (pd->callback != nullptr) {
            // Callbacks run on the polling thread with the schedule mutex held. A slow one delays
            // the remaining events and keeps other pollers refused.
            QV_SchdpollAcquireCallback(pd, &events[i]);
            continue;
        }
        // Error and hang-up are in both masks, so a lone EPOLLHUP marks both directions and can
        // add two threads to `out`. EPOLLRDHUP alone marks just the read side.
        QV_QVThread* woken = (mask & SCHDPOLL_READ_EVENTS) != 0 ? QV_SchdpollReady(pd, SHCDPOLL_READ, 1) : nullptr;
        if (woken != nullptr) {
            out[count++] = woken;
        }
        woken = (mask & SCHDPOLL_WRITE_EVENTS) != 0 ? QV_SchdpollReady(pd, SHCDPOLL_WRITE, 1) : nullptr;
        if (woken != nullptr) {
            out[count++] = woken;
        }
    }
    // Must follow the loop, as `events` may point at descriptors queued during this step, and
    // precede the unlock, which lets another step begin.
    Quorvel::Scheduler::SchdpollFreeList(schedule);
    pthread_mutex_unlock(&schedule->mutex);
    return count;
}

QV_SCHED_API PollDesc* QV_SchdpollCallbackAdd(int32_t fd, uint32_t events, SchdpollCallback callback, void* userData,
                                              int32_t kind)
{
    // Callback descriptors go to the default schedule whichever thread registers them, and
    // QV_SchdpollNotifyDel looks there too.
    QV_Schedule* schedule = DefaultSchedule();
    if (schedule == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null");
        return nullptr;
    }
    EnsureNetpoll(schedule);
    PollDesc* pd = NewDesc();
    if (pd == nullptr) {
        return nullptr;
    }
    pd->callback = callback;
    pd->userData = userData;
    pd->kind = kind;
    pd->fd = fd;
    // The fields are filled in before this call because another thread may deliver an event as
    // soon as the descriptor is registered.
    int rc = QV_NetpollAdd(NetpollOf(schedule), fd, pd, events);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "NetpollAdd failed");
        // Plain free rather than FreeDesc: QV_SchdpollNotifyAdd frees its record itself when it
        // gets null, and FreeDesc would free it a first time here.
        free(pd);
        return nullptr;
    }
    return pd;
}

QV_SCHED_API PollDesc* QV_SchdpollNotifyAdd(int32_t fd, uint32_t events, SchdpollNotifyFunc func, void* arg)
{
    if (func == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NULL_FUNC, "func should not be null");
        return nullptr;
    }
    if (DefaultSchedule() == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null");
        return nullptr;
    }
    auto* record = static_cast<PollNotifyRecord*>(malloc(sizeof(PollNotifyRecord)));
    if (record == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, QV_SCHED_ERR_NO_MEMORY, "malloc failed, size: %u",
                     static_cast<unsigned int>(sizeof(PollNotifyRecord)));
        return nullptr;
    }
    *record = PollNotifyRecord{fd, 0, func, arg};
    PollDesc* pd = QV_SchdpollCallbackAdd(fd, events, NotifyEvent, record, SCHDPOLL_KIND_CALLBACK);
    if (pd == nullptr) {
        free(record);
    }
    return pd;
}

QV_SCHED_API int QV_SchdpollNotifyDel(int32_t fd, PollDesc* pd)
{
    if (pd == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NULL_PD, "pd should not be null");
        return SCHDPOLL_ERR_NULL_PD;
    }
    QV_Schedule* schedule = DefaultSchedule();
    if (schedule == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null");
        return SCHDPOLL_ERR_NO_SCHEDULE;
    }
    int rc = QV_NetpollDel(NetpollOf(schedule), fd);
    if (rc != 0) {
        return rc;
    }
    // Queued only after a successful removal; the deferred free then releases the record along
    // with the descriptor.
    PushDeferred(schedule, pd);
    return 0;
}

QV_SCHED_API int QV_SchdpollNotifyCallback(int32_t, uint32_t events, PollNotifyRecord* record)
{
    // The record is reused for every event of the descriptor. The new thread works on a copy of
    // it, so a later mask or a deletion does not disturb a delivery already started.
    record->events = events;
    QV_QVThreadAttr attr;
    QV_QVThreadAttrInit(&attr);
    QV_QVThreadAttrQVFromCSet(&attr, true);
    // A poller that is no user thread (an ending one) starts it on the default schedule.
    QV_Schedule* schedule = Tls()->schedule;
    if (schedule == nullptr) {
        schedule = DefaultSchedule();
    }
    if (QV_QVThreadNew(schedule, &attr, QV_SchdpollCallbackQVThread, record, sizeof(PollNotifyRecord), 0) == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, QV_SCHED_ERR_THREAD_CREATE, "QVThreadNew failed");
    }
    return 0;
}

QV_SCHED_API void* QV_SchdpollCallbackQVThread(void* arg)
{
    auto* record = static_cast<PollNotifyRecord*>(arg);
    if (record->func != nullptr) {
        record->func(record->fd, record->events, record->arg);
    } else {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHDPOLL_ERR_NULL_FUNC, "func should not be null");
    }
    return nullptr;
}
