// Processors: picking the next runnable thread, handing a processor over, idling it, and the
// run-queue operations of the core.
#include "platform/scheduler/core_internal.h"
#include "platform/scheduler/pieces_seam.h"

namespace Quorvel::Scheduler {

namespace {

// Sizes the array in IdlePoll and is also the limit passed to the poll function; the two have to
// stay equal.
constexpr uint32_t IDLE_POLL_MAX = 128;

// Called after the run-queue lock is released, since that lock is a leaf and granting wakes
// another OS thread.
void GrantAll(QV_QVThread** threads, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        Grant(threads[i]->host);
    }
}

// Gives idle processors to queued threads; returns how many were bound (written to `bound`).
uint32_t KickIdleLocked(QV_Schedule* schedule, QV_QVThread** bound, uint32_t max)
{
    // The test for a non-empty global queue guarantees that PickLocked finds a thread, so
    // BindLocked is not handed null. Threads are taken from the front, so the one bound may be
    // older than the one just pushed.
    uint32_t n = 0;
    while (n < max && schedule->runq->idleHead != nullptr && !schedule->runq->global.empty()) {
        QV_Processor* processor = PopIdleLocked(schedule);
        QV_QVThread* thread = PickLocked(processor);
        BindLocked(processor, thread);
        bound[n++] = thread;
    }
    return n;
}

} // namespace

QV_SchedulePollFunc PollFunction()
{
    QV_SchedulePollFunc poll = QV_GScheduleManager.pollHook.load();
    // QV_SchdpollAcquire is a weak symbol and its address may be null, so callers have to test the
    // result before calling it.
    return poll != nullptr ? poll : QV_SchdpollAcquire;
}

// Without waiting; left to the schedule's poller when it has one.
void IdlePoll(QV_Schedule* schedule)
{
    QV_SchedulePollFunc poll = PollFunction();
    if (poll == nullptr || __atomic_load_n(&schedule->netpoll, __ATOMIC_ACQUIRE) == nullptr ||
        schedule->runState.load() == SCHEDULE_NO_POLL || schedule->poller.load() != nullptr) {
        return;
    }
    QV_QVThread* ready[IDLE_POLL_MAX];
    // Timeout 0 makes the poll return at once. The threads it yields go through MakeRunnable,
    // which takes the run-queue lock, so that lock must not be held here.
    int32_t n = poll(schedule, ready, IDLE_POLL_MAX, 0);
    if (n > 0) {
        QV_QVThreadAddBatch(ready, static_cast<uint32_t>(n));
    }
}

namespace {

// A parked trace reader that the trace library hands over becomes runnable (unless something
// else readied it first).
void WakeTraceReader()
{
    auto readerGet = QV_GScheduleManager.traceHooks.traceReaderGet.load();
    if (readerGet == nullptr) {
        return;
    }
    QV_QVThread* reader = readerGet();
    uint32_t parked = QVTHREAD_PARKED;
    if (reader != nullptr && reader->state.compare_exchange_strong(parked, QVTHREAD_READY)) {
        MakeRunnable(reader);
    }
}

} // namespace

// The caller holds the run-queue lock. Null means that all three sources are empty; the thread
// returned is off its queue but not yet bound, so the caller must bind it or it is lost.
QV_QVThread* PickLocked(QV_Processor* processor)
{
    QV_QVThread* thread = processor->nextThread.exchange(nullptr);
    if (thread != nullptr) {
        return thread;
    }
    // Head and tail keep counting up and the remainder picks the slot. Equal values mean an empty
    // queue; a difference of QV_LOCAL_RUNQ_SIZE means a full one, as QV_ProcessorLocalWrite tests.
    uint32_t head = processor->runqHead.load();
    if (head != processor->runqTail.load()) {
        thread = processor->runq[head % QV_LOCAL_RUNQ_SIZE];
        processor->runqHead.store(head + 1);
        return thread;
    }
    RunQueue* runq = processor->schedule->runq;
    if (!runq->global.empty()) {
        thread = runq->global.front();
        runq->global.pop_front();
        processor->schedule->globalRunqCount.fetch_sub(1);
        return thread;
    }
    return nullptr;
}

// Links processor, OS thread and user thread in both directions. The host that held the processor
// before is not touched: whoever gives a processor up clears that host's own pointer.
void BindLocked(QV_Processor* processor, QV_QVThread* thread)
{
    QV_Thread* host = thread->host;
    processor->schedTick.fetch_add(1);
    processor->state.store(PROCESSOR_RUNNING);
    processor->thread.store(host);
    host->processor.store(processor);
    host->qvthread.store(thread);
    thread->thread.store(host);
    thread->state.store(QVTHREAD_RUNNING);
}

void PushIdleLocked(QV_Processor* processor)
{
    processor->thread.store(nullptr);
    processor->state.store(PROCESSOR_IDLE);
    processor->idleNext = processor->schedule->runq->idleHead;
    processor->schedule->runq->idleHead = processor;
}

QV_Processor* PopIdleLocked(QV_Schedule* schedule)
{
    QV_Processor* processor = schedule->runq->idleHead;
    if (processor != nullptr) {
        schedule->runq->idleHead = processor->idleNext;
        processor->idleNext = nullptr;
    }
    return processor;
}

void PushGlobalLocked(QV_Schedule* schedule, QV_QVThread* thread)
{
    schedule->runq->global.push_back(thread);
    schedule->globalRunqCount.fetch_add(1);
}

// With polling there are two attempts. The first looks for work and, finding none, polls while the
// processor is not on the idle list, so what the poll readies lands on another idle processor or
// in the global queue. The second attempt looks again and idles the processor if there is still
// nothing. Without polling only the second runs.
bool ReleaseProcessor(QV_Processor* processor, bool poll)
{
    QV_Schedule* schedule = processor->schedule;
    // Done before the lock is taken, because it may call MakeRunnable, which takes the same lock.
    WakeTraceReader();
    for (int attempt = poll ? 0 : 1; attempt < 2; ++attempt) {
        QV_QVThread* next = nullptr;
        {
            std::lock_guard<std::mutex> guard(schedule->runq->lock);
            next = PickLocked(processor);
            if (next != nullptr) {
                BindLocked(processor, next);
            } else if (attempt == 1) {
                PushIdleLocked(processor);
            }
        }
        if (next != nullptr) {
            Grant(next->host);
            return false;
        }
        if (attempt == 0) {
            IdlePoll(schedule);
        }
    }
    return true;
}

// An idle processor is bound straight to this thread without passing through a queue. Popping and
// queueing happen under one lock, so a processor cannot go idle unnoticed between the two. The
// state is not checked: the caller must have made the thread ready.
void MakeRunnable(QV_QVThread* thread)
{
    QV_Schedule* schedule = thread->schedule;
    QV_Processor* processor = nullptr;
    {
        std::lock_guard<std::mutex> guard(schedule->runq->lock);
        processor = PopIdleLocked(schedule);
        if (processor != nullptr) {
            BindLocked(processor, thread);
        } else {
            PushGlobalLocked(schedule, thread);
        }
    }
    if (processor != nullptr) {
        Grant(thread->host);
    }
}

} // namespace Quorvel::Scheduler

using namespace Quorvel::Scheduler;

QV_SCHED_API void QV_QVThreadAddBatch(QV_QVThread** threads, uint32_t count)
{
    for (uint32_t i = 0; threads != nullptr && i < count; ++i) {
        if (threads[i] != nullptr) {
            MakeRunnable(threads[i]);
        }
    }
}

QV_SCHED_API QV_Processor* QV_ProcessorAlloc(QV_Schedule* schedule, uint32_t)
{
    if (schedule == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(schedule->runq->lock);
    QV_Processor* processor = PopIdleLocked(schedule);
    if (processor != nullptr) {
        processor->state.store(PROCESSOR_RUNNING);
    }
    return processor;
}

QV_SCHED_API void QV_ProcessorLocalWrite(QV_QVThread* thread, uint32_t asNext)
{
    if (thread == nullptr) {
        return;
    }
    QV_ThreadLocal* tls = Tls();
    QV_Processor* processor = tls->thread != nullptr ? tls->thread->processor.load() : nullptr;
    // A caller without a processor, or with one of another schedule, has no local queue that fits,
    // so the thread goes to its own schedule's global queue.
    if (processor == nullptr || processor->schedule != thread->schedule) {
        QV_ScheduleGlobalWrite(&thread, 1);
        return;
    }
    std::lock_guard<std::mutex> guard(processor->schedule->runq->lock);
    if (asNext != 0) {
        // The newcomer takes the next slot and the thread it displaces moves on to the local queue
        // below, or to the global one if that is full.
        thread = processor->nextThread.exchange(thread);
        if (thread == nullptr) {
            return;
        }
    }
    uint32_t tail = processor->runqTail.load();
    if (tail - processor->runqHead.load() < QV_LOCAL_RUNQ_SIZE) {
        processor->runq[tail % QV_LOCAL_RUNQ_SIZE] = thread;
        processor->runqTail.store(tail + 1);
    } else {
        PushGlobalLocked(processor->schedule, thread);
    }
}

QV_SCHED_API void QV_ScheduleGlobalWrite(QV_QVThread** threads, uint32_t count)
{
    for (uint32_t i = 0; threads != nullptr && i < count; ++i) {
        QV_QVThread* thread = threads[i];
        if (thread == nullptr) {
            continue;
        }
        QV_Schedule* schedule = thread->schedule;
        QV_QVThread* bound[1];
        uint32_t n;
        {
            std::lock_guard<std::mutex> guard(schedule->runq->lock);
            PushGlobalLocked(schedule, thread);
            // At most one processor is woken for each thread pushed, which is why one slot in
            // bound is enough; n is 0 when none is idle.
            n = KickIdleLocked(schedule, bound, 1);
        }
        GrantAll(bound, n);
    }
}

QV_SCHED_API void QV_ThreadStop(QV_Schedule*)
{
    QV_Thread* host = Tls()->thread;
    if (host != nullptr) {
        WaitGrant(host);
        if (host->own != nullptr) {
            Resumed(host->own);
        }
    }
}

QV_SCHED_API void QV_ProcessorSchedule(void)
{
    QV_Thread* host = Tls()->thread;
    if (host == nullptr || host->own == nullptr) {
        return;
    }
    QV_QVThread* self = host->own;
    QV_Processor* processor = host->processor.load();
    if (processor == nullptr) {
        // The processor was already given up, so there is nothing to hand over; wait until someone
        // binds a new one.
        WaitGrant(host);
        Resumed(self);
        return;
    }
    // Still bound and running, so the call has nothing to do.
    if (processor->thread.load() == host && self->state.load() == QVTHREAD_RUNNING) {
        return;
    }
    QV_QVThread* next = nullptr;
    {
        std::lock_guard<std::mutex> guard(processor->schedule->runq->lock);
        next = PickLocked(processor);
        if (next != nullptr) {
            BindLocked(processor, next);
        } else {
            PushIdleLocked(processor);
        }
    }
    // The caller picked itself and is already bound again. No grant was issued for it, so waiting
    // here would block.
    if (next == self) {
        Resumed(self);
        return;
    }
    host->processor.store(nullptr);
    if (next != nullptr) {
        Grant(next->host);
    }
    WaitGrant(host);
    Resumed(self);
}

QV_SCHED_API int QV_ThreadAllocBindProcessor(QV_Processor* processor, uint32_t)
{
    if (processor == nullptr) {
        return QV_SCHED_ERR_INVALID_ARG;
    }
    // The processor does not stay with the caller: it goes to the next runnable thread, or back to
    // the idle list if there is none.
    ReleaseProcessor(processor);
    return 0;
}
