// The monitor thread: one cycle polls or sleeps per schedule, then runs the preemption pass and
// the pool trimming under the manager mutex.
#include "runtime/src/QVThread/src/schmon.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/basetime.h"
#include "runtime/src/QVThread/src/page_size.h"
#include "runtime/src/QVThread/src/schdpoll.h"

// Runs the loop of one OS thread that looks after the schedules in the manager's list. A cycle
// visits the schedules in turn, waits a bounded time in a netpoll or sleeps, and queues the
// threads a poll readied. The preemption and trimming passes follow, and each returns early until
// its own interval has passed. The manager mutex guards the list; it is dropped while a normal
// schedule is visited, and a visit mark keeps that schedule from being deleted. Preemption
// compares scheduling ticks between passes, so it needs repeated calls to notice a thread that
// stays on.
QV_PAGE_SIZE_CONSTRUCTOR()

namespace {

std::atomic<uint64_t> gLastCheck{0};
// Zero means no trimming has been timed yet, and QV_SchmonQVThreadPoolClean then just records the
// time.
std::atomic<uint64_t> gLastTrim{0};

QV_Schedule* OwnSchedule()
{
    return QV_GGetTlsFunc()->schedule;
}

void SleepUntil(uint64_t start, uint64_t span)
{
    uint64_t elapsed = QV_CurrentNanotimeGet() - start;
    // Sleeps for what is left of the span, in microseconds. With a span of 10,000,000 ns and
    // 4,000,000 ns elapsed it sleeps 6000 us; a span already used up gives no sleep.
    if (elapsed < span) {
        usleep(static_cast<useconds_t>((span - elapsed) / 1000));
    }
}

// One schedule's share of a cycle. In normal running the monitor sleeps 10 ms, as without a
// netpoll, while a parked thread of the schedule waits in the netpoll (the wake-up descriptor
// breaks a wait of the monitor's that such a poller finds under way), after a poll refused
// because another thread holds the poll lock, and after a failed poll.
void PollOrSleep(QV_Schedule* schedule, bool normal)
{
    QV_ScheduleManager& manager = QV_GScheduleManager;
    const uint64_t span = static_cast<uint64_t>(SCHMON_POLL_TIMEOUT_MS) * 1'000'000;
    uint64_t start = QV_CurrentNanotimeGet();
    // A schedule in a special state is never slept on, and is polled with timeout 0, because
    // SchmonCycle still holds the manager mutex during its visit.
    if (__atomic_load_n(&schedule->netpoll, __ATOMIC_ACQUIRE) == nullptr ||
        (normal && schedule->poller.load() != nullptr)) {
        if (normal) {
            SleepUntil(start, span);
        }
        return;
    }
    // The size fits the step's worst case: a batch of 128 asks for 64 events, and each can ready
    // two threads.
    QV_QVThread* ready[SCHMON_POLL_BATCH];
    if (normal) {
        // Published before the wait starts, so that a parking poller can find the wait and break
        // it, and cleared once the step has returned.
        manager.schmonPolling.store(schedule);
    }
    bool refused = false;
    int32_t n = Quorvel::Scheduler::SchdpollStep(schedule, ready, SCHMON_POLL_BATCH,
                                                 normal ? SCHMON_POLL_TIMEOUT_MS : 0, &refused);
    if (normal) {
        manager.schmonPolling.store(nullptr);
    }
    if (n > 0) {
        QV_QVThreadAddBatch(ready, static_cast<uint32_t>(n));
    } else if (normal && (refused || n < 0)) {
        // The span counts from before the poll, so a poll that failed after 3 ms is followed by 7
        // ms of sleep. An ordinary empty poll has done its waiting already and gets none.
        SleepUntil(start, span);
    }
}

// Keeps the first `keep` records of a pool list and moves the rest to the end of `removal`.
void TrimList(QV_ListNode* list, QV_ListNode* removal, uint64_t keep)
{
    QV_ListNode* last = list;
    // Stops at the last record to keep. For a list A B C D and `keep` 1, A stays and B C D move;
    // when `keep` reaches the list's length, nothing moves.
    for (uint64_t i = 0; i < keep && last->next != list; ++i) {
        last = last->next;
    }
    QV_ListNode* first = last->next;
    if (first == list) {
        return;
    }
    // The old tail has to be read before `list->prev` is overwritten, since it becomes the new
    // tail of `removal`.
    QV_ListNode* tail = list->prev;
    last->next = list;
    list->prev = last;
    first->prev = removal->prev;
    removal->prev->next = first;
    tail->next = removal;
    removal->prev = tail;
}

void TrimSchedule(QV_Schedule* schedule, QV_ListNode* removal)
{
    pthread_mutex_lock(&schedule->poolMutex);
    // Trimming starts at twice the watermark and goes down to it, so a pool near the limit is not
    // trimmed on every pass. With a watermark of 100, 199 records stay and 200 become 100.
    if (schedule->poolCount != 0 && schedule->poolCount >= 2 * schedule->poolWatermark) {
        TrimList(&schedule->poolList, removal, schedule->poolWatermark);
        schedule->poolCount = static_cast<uint32_t>(schedule->poolWatermark);
    }
    pthread_mutex_unlock(&schedule->poolMutex);
    for (uint32_t i = 0; i < schedule->processorNum; ++i) {
        QV_Processor* processor = schedule->processors[i];
        pthread_spin_lock(&processor->poolLock);
        // The unsigned difference stays right when the tail counter has wrapped: tail 3 and head
        // 0xFFFFFFFE give 5.
        uint32_t queued = processor->runqTail.load() - processor->runqHead.load();
        // The processor's pool is measured against its queued threads. With 3 queued, 6 records
        // are cut to 3 and 5 are left; with an empty queue the whole pool goes. The widening keeps
        // the doubling from overflowing.
        if (processor->poolCount != 0 && processor->poolCount >= 2 * static_cast<uint64_t>(queued)) {
            TrimList(&processor->poolList, removal, queued);
            processor->poolCount = queued;
        }
        pthread_spin_unlock(&processor->poolLock);
    }
}

} // namespace

void Quorvel::Scheduler::SchmonResetTimes()
{
    gLastCheck.store(0);
    gLastTrim.store(0);
}

QV_SCHED_API int QV_SchmonStart(QV_Schedule* schedule)
{
    if (schedule == nullptr) {
        return static_cast<int>(SCHMON_ERR_NULL_SCHEDULE);
    }
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "pthread_attr_init failed");
        return rc;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    rc = pthread_create(&QV_GScheduleManager.schmonThread, &attr, QV_SchmonEntry, schedule);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SCHMON_ERR_THREAD_CREATE, "pthread_create failed");
    }
    return rc;
}

QV_SCHED_API void* QV_SchmonEntry(void* arg)
{
    auto* schedule = static_cast<QV_Schedule*>(arg);
    if (schedule == nullptr) {
        return nullptr;
    }
    // OwnSchedule reads this field, and the system-call hand-off depends on it.
    QV_GGetTlsFunc()->schedule = schedule;
    prctl(PR_SET_NAME, "schmon", 0, 0, 0);
    // The state is tested between cycles only, so an exit takes effect after the current cycle
    // with its waits.
    while (schedule->runState.load() != SCHEDULE_EXITING) {
        SchmonCycle();
    }
    return nullptr;
}

QV_SCHED_API void SchmonCycle(void)
{
    QV_ScheduleManager& manager = QV_GScheduleManager;
    pthread_mutex_lock(&manager.mutex);
    QV_Schedule* schedule = manager.scheduleHead;
    while (schedule != nullptr) {
        // Read once and kept, so that the unlock and the relock around the visit stay paired even
        // if the state changes meanwhile.
        bool normal = schedule->specialState.load() == 0;
        if (normal) {
            // Deleting this schedule waits until the monitor has left it.
            manager.schmonVisiting.store(schedule);
            pthread_mutex_unlock(&manager.mutex);
        }
        PollOrSleep(schedule, normal);
        if (normal) {
            pthread_mutex_lock(&manager.mutex);
        }
        // Read after relocking, because the list may have changed during the visit, and before the
        // visit mark is cleared, because the schedule may be deleted afterwards.
        QV_Schedule* next = schedule->next;
        manager.schmonVisiting.store(nullptr);
        schedule = next;
    }
    uint64_t now = QV_CurrentNanotimeGet();
    QV_SchmonCheckAllProcessors(now);
    QV_SchmonQVThreadPoolClean(now);
    pthread_mutex_unlock(&manager.mutex);
}

QV_SCHED_API void QV_SchmonCheckAllProcessors(uint64_t now)
{
    if (now - gLastCheck.load() < SCHMON_CHECK_INTERVAL_NS) {
        return;
    }
    gLastCheck.store(now);
    QV_ScheduleManager& manager = QV_GScheduleManager;
    for (QV_Schedule* schedule = manager.scheduleHead; schedule != nullptr; schedule = schedule->next) {
        uint32_t special = schedule->specialState.load();
        QV_Processor* first = schedule->processorNum != 0 ? schedule->processors[0] : nullptr;
        // In these states only the first processor is visited, without a preemption check; the
        // hook gets null if the schedule has none. State 1 with the flag at zero falls through to
        // the full pass below.
        if (special == 2 || special == 3) {
            if (manager.processorVisit != nullptr) {
                manager.processorVisit(first, now);
            }
        } else if (special == 1 && manager.specialVisitFlag != 0) {
            uint64_t word = 0;
            if (manager.specialVisit != nullptr) {
                manager.specialVisit(first, &word, 0);
            }
        } else {
            for (uint32_t i = 0; i < schedule->processorNum; ++i) {
                QV_SchmonProcessorPreemptCheck(schedule->processors[i], now, schedule);
                if (manager.processorVisit != nullptr) {
                    manager.processorVisit(schedule->processors[i], now);
                }
            }
        }
    }
}

QV_SCHED_API int QV_SchmonProcessorPreemptCheck(QV_Processor* processor, uint64_t now, QV_Schedule* schedule)
{
    if (processor->state.load() == PROCESSOR_IDLE) {
        return 0;
    }
    uint64_t tick = processor->schedTick.load();
    // A changed tick restarts the slice. Time therefore counts from the pass that first saw the
    // tick, not from the moment the thread was scheduled.
    if (tick != processor->lastSeenTick) {
        processor->lastSeenTick = tick;
        processor->lastSeenTime = now;
        return 0;
    }
    bool queued = (schedule != nullptr && schedule->globalRunqCount.load() != 0) ||
        processor->nextThread.load() != nullptr || processor->runqHead.load() != processor->runqTail.load();
    uint64_t slice = queued ? SCHMON_BUSY_SLICE_NS : SCHMON_IDLE_SLICE_NS;
    // The slice must be exceeded, not just reached. For a tick first seen at 100 ms, nothing
    // happens up to 110 ms with work queued, or up to 1100 ms without.
    if (processor->lastSeenTime + slice >= now) {
        return 0;
    }
    uint32_t state = processor->state.load();
    if (state == PROCESSOR_RUNNING) {
        QV_SchmonPreemptRunning(processor);
    } else if (state == PROCESSOR_SYSCALL) {
        QV_Schedule* own = OwnSchedule();
        if (own != nullptr && own->specialState.load() == 0) {
            QV_SchmonPreemptSyscall(processor);
        }
    }
    return 0;
}

QV_SCHED_API bool FastSchmonProcessorPreemptCheck(QV_Processor* processor)
{
    if (processor->state.load() == PROCESSOR_IDLE) {
        return false;
    }
    return processor->nextThread.load() != nullptr || processor->runqHead.load() != processor->runqTail.load();
}

QV_SCHED_API void QV_SchmonPreemptRunning(QV_Processor* processor)
{
    QV_Thread* bound = processor->thread.load();
    if (bound == nullptr || bound->preemptWord == nullptr) {
        return;
    }
    // Only sets the request words; nothing here stops the running thread.
    bound->preemptWord->exchange(-1);
    QV_PreemptFunc callback = QV_GScheduleManager.preemptCallback;
    if (callback != nullptr && bound->preemptWord2 != nullptr) {
        bound->preemptWord2->store(callback(processor));
    }
}

// The veto and the counter are those of the monitor's own schedule, also for a processor of
// another schedule.
QV_SCHED_API int QV_SchmonPreemptSyscall(QV_Processor* processor)
{
    QV_Schedule* own = OwnSchedule();
    if (own == nullptr || own->handoffVeto.load() != 0) {
        return 0;
    }
    uint32_t inSyscall = PROCESSOR_SYSCALL;
    // Claims the processor. The exchange fails if its state has left the system call since the
    // check, and it must then not be bound to another OS thread.
    if (!processor->state.compare_exchange_strong(inSyscall, PROCESSOR_RUNNING)) {
        return 0;
    }
    QV_ThreadAllocBindProcessor(processor, 0);
    own->handoffCount.fetch_add(1);
    return 0;
}

QV_SCHED_API void QV_SchmonQVThreadPoolClean(uint64_t now)
{
    uint64_t last = gLastTrim.load();
    if (now - last < SCHMON_TRIM_INTERVAL_NS) {
        return;
    }
    gLastTrim.store(now);
    // The first call has no earlier time to measure from, so trimming starts with a call at least
    // 5 s later.
    if (last == 0) {
        return;
    }
    QV_ListNode removal = {&removal, &removal};
    for (QV_Schedule* schedule = QV_GScheduleManager.scheduleHead; schedule != nullptr; schedule = schedule->next) {
        TrimSchedule(schedule, &removal);
    }
    // The records are freed after the pool locks have been released, so those locks are held just
    // for relinking.
    QV_SchmonRemovelistClear(&removal);
    malloc_trim(0);
}

QV_SCHED_API void QV_SchmonRemovelistClear(QV_ListNode* list)
{
    while (list->next != list) {
        QV_ListNode* node = list->prev;
        // Unlinks the node before freeing it, as its links lie inside the record. The cast
        // requires the list node to be the record's first member.
        node->prev->next = list;
        list->prev = node->prev;
        QV_QVThreadFree(reinterpret_cast<QV_QVThread*>(node), 0);
    }
}
