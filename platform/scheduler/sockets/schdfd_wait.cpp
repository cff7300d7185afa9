// The fd layer's waits. On a user thread a wait parks in the poll layer on the direction's
// waiter word; a time-out is a timer that takes the waiter out of the word (compare-and-swap
// from the thread's address to 0) before it readies the thread, or, when the thread has not
// parked yet, leaves a ready mark that resumes its park at once. Elsewhere (an OS thread that
// is no user thread, or a descriptor without a netpoll) the wait is a ppoll.
#include <poll.h>
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "platform/scheduler/scheduler.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/schdfd_record.h"
#include "platform/scheduler/timer.h"

namespace Quorvel::Scheduler {

namespace {

uint64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

int PollWait(int fd, SchdpollEventType direction, uint64_t deadline)
{
    for (;;) {
        timespec left{};
        timespec* limit = nullptr;
        if (deadline != UINT64_MAX) {
            uint64_t now = NowNs();
            uint64_t ns = deadline > now ? deadline - now : 0;
            left.tv_sec = static_cast<time_t>(ns / 1000000000u);
            left.tv_nsec = static_cast<long>(ns % 1000000000u);
            limit = &left;
        }
        pollfd entry{fd, static_cast<short>(direction == SHCDPOLL_READ ? POLLIN : POLLOUT), 0};
        int ready = ppoll(&entry, 1, limit, nullptr);
        if (ready > 0) {
            return 0;
        }
        if (ready == 0) {
            return SCHDFD_ERR_TIMEOUT;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// What a wait's timer shares with the waiter (on the waiter's stack until `finished`).
struct WaitTimer {
    std::atomic<uintptr_t>* word;
    QV_QVThread* thread;
    std::atomic<bool> returned{false}; // the waiter's poll-layer wait is over
    std::atomic<bool> timedOut{false};
    std::atomic<bool> finished{false};
};

void WaitTimerFired(void* arg)
{
    auto* timer = static_cast<WaitTimer*>(arg);
    uintptr_t seen = reinterpret_cast<uintptr_t>(timer->thread);
    if (timer->word->compare_exchange_strong(seen, SCHDPOLL_WAITER_NONE)) {
        timer->timedOut.store(true);
        QV_QVThreadReady(timer->thread);
    } else if (seen == SCHDPOLL_WAITER_NONE && !timer->returned.load()) {
        // Not parked yet: a ready mark makes its park return at once. Should the wait end
        // meanwhile, the mark stays for the next wait, which then retries its operation once.
        uintptr_t none = SCHDPOLL_WAITER_NONE;
        if (timer->word->compare_exchange_strong(none, SCHDPOLL_WAITER_READY)) {
            timer->timedOut.store(true);
        }
    }
    timer->finished.store(true, std::memory_order_release);
}

std::atomic<uintptr_t>& WordOf(PollDesc* pd, SchdpollEventType direction)
{
    return direction == SHCDPOLL_READ ? pd->readWaiter : pd->writeWaiter;
}

int ParkedWait(SchdfdRecord* record, PollDesc* pd, SchdpollEventType direction, uint64_t deadline)
{
    std::atomic<uintptr_t>& word = WordOf(pd, direction);
    if (deadline == UINT64_MAX) {
        return QV_SchdpollWait(pd, direction) ? 0 : static_cast<int>(SCHDFD_ERR_CLOSED);
    }
    uint64_t now = NowNs();
    if (now >= deadline) {
        uintptr_t ready = SCHDPOLL_WAITER_READY;
        if (word.compare_exchange_strong(ready, SCHDPOLL_WAITER_NONE)) {
            return 0;
        }
        return ready == SCHDPOLL_WAITER_CLOSED || record->closing.load() ? static_cast<int>(SCHDFD_ERR_CLOSED)
                                                                         : static_cast<int>(SCHDFD_ERR_TIMEOUT);
    }
    WaitTimer state;
    state.word = &word;
    state.thread = QV_QVThreadSelf();
    uint64_t ns = deadline - now;
    QV_Timer* timer = QV_TimerNew(ns > INT64_MAX ? INT64_MAX : static_cast<int64_t>(ns), 0, WaitTimerFired, &state);
    bool ready = QV_SchdpollWait(pd, direction);
    state.returned.store(true);
    if (timer != nullptr) {
        if (QV_TimerTryStop(timer) != 0) {
            while (!state.finished.load(std::memory_order_acquire)) {
                sched_yield();
            }
        }
        QV_TimerRelease(timer);
    }
    if (ready) {
        return state.timedOut.load() ? static_cast<int>(SCHDFD_ERR_TIMEOUT) : 0;
    }
    return word.load() == SCHDPOLL_WAITER_CLOSED || record->closing.load() ? static_cast<int>(SCHDFD_ERR_CLOSED)
                                                                           : static_cast<int>(SCHDFD_ERR_TIMEOUT);
}

} // namespace

uint64_t SchdfdDeadline(uint64_t timeout)
{
    if (timeout == SOCK_TIMEOUT_NONE) {
        return UINT64_MAX;
    }
    uint64_t now = NowNs();
    return timeout >= UINT64_MAX - now ? UINT64_MAX - 1 : now + timeout;
}

int SchdfdWaitRecord(SchdfdRecord* record, SchdpollEventType direction, uint64_t deadline)
{
    PollDesc* pd = nullptr;
    if (QV_QVThreadSelf() != nullptr) {
        pd = record->pd.load();
        if (pd == nullptr && SchdfdNetpollAddRecord(record) == 0) {
            pd = record->pd.load();
        }
    }
    // After `pd` is known: a close that comes later finds it and marks its words closed.
    if (record->closing.load()) {
        return SCHDFD_ERR_CLOSED;
    }
    if (pd == nullptr) {
        int waited = PollWait(record->fd, direction, deadline);
        return record->closing.load() ? static_cast<int>(SCHDFD_ERR_CLOSED) : waited;
    }
    return ParkedWait(record, pd, direction, deadline);
}

} // namespace Quorvel::Scheduler

using namespace Quorvel::Scheduler;

namespace {

// A lock holder's wait; the record may be closing (the wait then reports the close).
int WaitHolding(int fd, SchdpollEventType direction, uint64_t timeout)
{
    SchdfdRecord* record = SchdfdPeek(fd);
    if (record == nullptr) {
        return SCHDFD_ERR_NOT_REGISTERED;
    }
    int result = SchdfdWaitRecord(record, direction, SchdfdDeadline(timeout));
    SchdfdDrop(record);
    return result;
}

int WaitLocking(int fd, SchdpollEventType direction, uint64_t timeout)
{
    uint64_t deadline = SchdfdDeadline(timeout);
    SchdfdRecord* record = SchdfdPeek(fd);
    if (record == nullptr) {
        return SCHDFD_ERR_NOT_REGISTERED;
    }
    int result = 0;
    if (LockOf(record, direction).HeldByCaller()) {
        result = SchdfdWaitRecord(record, direction, deadline);
    } else if ((result = SchdfdLockRecord(record, direction)) == 0) {
        result = SchdfdWaitRecord(record, direction, deadline);
        SchdfdUnlockRecord(record, direction);
    }
    SchdfdDrop(record);
    return result;
}

} // namespace

QV_SCHED_API int QV_SchdfdWaitInlock(int fd, SchdpollEventType direction)
{
    return WaitHolding(fd, direction, SOCK_TIMEOUT_NONE);
}

QV_SCHED_API int QV_SchdfdWaitInlockTimeout(int fd, SchdpollEventType direction, uint64_t timeout)
{
    return WaitHolding(fd, direction, timeout);
}

QV_SCHED_API int QV_SchdfdWait(int fd, SchdpollEventType direction)
{
    return WaitLocking(fd, direction, SOCK_TIMEOUT_NONE);
}

QV_SCHED_API int QV_SchdfdWaitTimeout(int fd, SchdpollEventType direction, uint64_t timeout)
{
    return WaitLocking(fd, direction, timeout);
}
