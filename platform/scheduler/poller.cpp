// One poller per schedule: a parked user thread's OS thread blocks in the schedule's netpoll, so
// that a readiness reaches a parked thread with one wake-up. An eventfd in the netpoll breaks
// the wait when the poller is granted a processor; a monitor found waiting in the netpoll is
// broken out the same way, and sleeps instead (see schmon).
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/scheduler/core_internal.h"
#include "platform/scheduler/pieces_seam.h"

namespace Quorvel::Scheduler {

namespace {

constexpr uint32_t POLL_BATCH = 128;
// Polls that readied nothing and did not block (the poll lock was busy) before the poller
// sleeps a little between tries.
constexpr uint32_t QUICK_RETRIES = 16;
constexpr long RETRY_SLEEP_NS = 1'000'000;

std::atomic<bool> gParkedPolling{true};
std::mutex gWakeFdMutex;
std::vector<int> gWakeFds; // given back by deleted schedules; never closed

bool Pollable(QV_Schedule* schedule)
{
    return gParkedPolling.load() && schedule->runq->wakeFd >= 0 &&
        __atomic_load_n(&schedule->netpoll, __ATOMIC_ACQUIRE) != nullptr &&
        schedule->runState.load() != SCHEDULE_NO_POLL && PollFunction() != nullptr;
}

// Registers the wake-up descriptor in the netpoll once (only the poller does it).
bool WakeRegistered(QV_Schedule* schedule)
{
    RunQueue* runq = schedule->runq;
    if (runq->wakeDesc.load() == nullptr) {
        runq->wakeDesc.store(QV_SchdpollAdd(runq->wakeFd));
    }
    return runq->wakeDesc.load() != nullptr;
}

// Polls until the calling thread is granted a processor, or the netpoll fails.
void PollUntilGranted(QV_Thread* host, QV_Schedule* schedule)
{
    QV_SchedulePollFunc poll = PollFunction();
    QV_QVThread* ready[POLL_BATCH];
    uint32_t quick = 0;
    for (;;) {
        uint32_t waiting = QV_GRANT_WAITING;
        if (!host->grant.compare_exchange_strong(waiting, QV_GRANT_POLLING)) {
            return;
        }
        int32_t n = poll(schedule, ready, POLL_BATCH, -1);
        uint32_t polling = QV_GRANT_POLLING;
        bool granted = !host->grant.compare_exchange_strong(polling, QV_GRANT_WAITING);
        if (n > 0) {
            QV_QVThreadAddBatch(ready, static_cast<uint32_t>(n));
            quick = 0;
        }
        if (granted || n < 0 || !Pollable(schedule)) {
            return;
        }
        if (n == 0) {
            // The monitor holds the poll lock in its netpoll wait: break it, it backs off.
            if (QV_GScheduleManager.schmonPolling.load() == schedule) {
                Kick(schedule->runq->wakeFd);
            }
            if (++quick < QUICK_RETRIES) {
                sched_yield();
            } else {
                WaitGrantFor(host, RETRY_SLEEP_NS);
            }
        }
    }
}

} // namespace

void SetParkedPolling(bool on)
{
    gParkedPolling.store(on);
}

void Kick(int wakeFd)
{
    uint64_t one = 1;
    if (write(wakeFd, &one, sizeof(one)) < 0) {
        // Only a saturated counter refuses, and then a wake-up is pending anyway.
    }
}

int TakeWakeFd()
{
    {
        std::lock_guard<std::mutex> guard(gWakeFdMutex);
        if (!gWakeFds.empty()) {
            int fd = gWakeFds.back();
            gWakeFds.pop_back();
            return fd;
        }
    }
    return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void ReturnWakeFd(QV_Schedule* schedule)
{
    RunQueue* runq = schedule->runq;
    // Its registration ended with the netpoll; the descriptor goes with the deferred free.
    PollDesc* desc = runq->wakeDesc.exchange(nullptr);
    if (desc != nullptr) {
        QV_SchdpollDel(schedule, runq->wakeFd, desc, 0);
    }
    if (runq->wakeFd < 0) {
        return;
    }
    uint64_t count;
    if (read(runq->wakeFd, &count, sizeof(count)) < 0) {
        // Nothing was pending.
    }
    std::lock_guard<std::mutex> guard(gWakeFdMutex);
    gWakeFds.push_back(runq->wakeFd);
    runq->wakeFd = -1;
}

void WaitGrantPolling(QV_Thread* host, QV_Schedule* schedule)
{
    QV_Thread* none = nullptr;
    if (!Pollable(schedule) || !schedule->poller.compare_exchange_strong(none, host)) {
        WaitGrant(host);
        return;
    }
    if (WakeRegistered(schedule)) {
        PollUntilGranted(host, schedule);
    }
    schedule->poller.store(nullptr);
    WaitGrant(host);
}

} // namespace Quorvel::Scheduler
