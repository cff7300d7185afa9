// User threads: creation on their own OS thread, park and ready, yield, exit with the key
// clean-up and the runtime's hooks, and the boot thread.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "platform/scheduler/core_internal.h"
#include "platform/scheduler/pieces_seam.h"
#include "platform/scheduler/setup_log.h"

namespace Quorvel::Scheduler {

namespace {

// True while a boot thread is bound. BindBootThread claims it with an exchange, so of several
// callers one wins.
std::atomic<bool> gBootBound{false};
// Parks ended by a readying (ParkReadyCount).
std::atomic<uint64_t> gParkReadyPairs{0};

uint64_t KernelThreadId()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

// The OS-thread record is embedded in the user-thread record, so it needs no allocation and shares
// its lifetime.
QV_Thread* NewHost(QV_QVThread* thread)
{
    QV_Thread* host = &thread->hostRecord;
    // Written once per record: these never change, and the monitor may read them meanwhile.
    if (host->own != thread) {
        host->own = thread;
        host->preemptWord = &thread->preempt;
        host->preemptWord2 = &thread->preemptAux;
    }
    thread->host = host;
    return host;
}

// A pooled record made as new. The monitor samples a processor's bound thread without a lock and
// may still write the preempt words of a record that has just ended, so the atomic fields are
// stored (not rebuilt), and the host's owner and pointers to the preempt words, which never
// change, stay.
void ResetRecord(QV_QVThread* thread)
{
    thread->link = {nullptr, nullptr};
    thread->refSlots[0] = nullptr;
    thread->refSlots[1] = nullptr;
    thread->state.store(QVTHREAD_FREE);
    thread->fromC = 0;
    thread->id = 0;
    thread->schedule = nullptr;
    thread->thread.store(nullptr);
    thread->mutator = nullptr;
    for (void*& value : thread->specificValues) {
        value = nullptr;
    }
    thread->preempt.store(0);
    thread->preemptAux.store(0);
    thread->host = nullptr;
    QV_Thread& host = thread->hostRecord;
    host.id = 0;
    host.processor.store(nullptr);
    host.syscallProcessor = nullptr;
    host.qvthread.store(nullptr);
    host.schedThread = nullptr;
    // Without this a grant word left over from the record's last thread could let the new one run
    // before it has a processor.
    host.grant.store(QV_GRANT_WAITING);
    thread->entry = nullptr;
    memset(thread->argBlock, 0, sizeof(thread->argBlock));
    thread->allLink = {nullptr, nullptr};
    thread->adopted = false;
}

// A record from the schedule's pool, or a new one; every field reset.
QV_QVThread* TakeRecord(QV_Schedule* schedule)
{
    QV_QVThread* thread = nullptr;
    pthread_mutex_lock(&schedule->poolMutex);
    if (schedule->poolCount != 0) {
        // Taken from the head while ReturnRecord appends at the tail, so the record that has
        // rested longest is reused first. The cast below relies on link being the first member.
        QV_ListNode* node = schedule->poolList.next;
        node->next->prev = node->prev;
        node->prev->next = node->next;
        --schedule->poolCount;
        thread = reinterpret_cast<QV_QVThread*>(node);
    }
    pthread_mutex_unlock(&schedule->poolMutex);
    if (thread == nullptr) {
        thread = new (std::nothrow) QV_QVThread();
    } else {
        ResetRecord(thread);
    }
    if (thread != nullptr) {
        thread->schedule = schedule;
        // Linked to itself, so the record can be unlinked even before RegisterLive has put it in
        // the list.
        thread->allLink = {&thread->allLink, &thread->allLink};
    }
    return thread;
}

// Once the record is in the pool, another thread may take and reset it, so the caller must not
// touch it afterwards.
void ReturnRecord(QV_QVThread* thread)
{
    QV_Schedule* schedule = thread->schedule;
    pthread_mutex_lock(&schedule->poolMutex);
    thread->link.prev = schedule->poolList.prev;
    thread->link.next = &schedule->poolList;
    schedule->poolList.prev->next = &thread->link;
    schedule->poolList.prev = &thread->link;
    ++schedule->poolCount;
    pthread_mutex_unlock(&schedule->poolMutex);
}

// A record with its OS-thread record and a fresh id, ready (state 1), counted live; or null.
QV_QVThread* NewReadyRecord(QV_Schedule* schedule, uint32_t fromC)
{
    QV_QVThread* thread = TakeRecord(schedule);
    if (thread == nullptr) {
        return nullptr;
    }
    NewHost(thread);
    thread->id = NextThreadId();
    thread->fromC = fromC;
    thread->state.store(QVTHREAD_READY);
    // Counted before anyone can see the thread, which keeps QV_ScheduleDelete from freeing the
    // schedule under it. A caller that gives up later has to undo both this and the registration.
    schedule->runq->live.fetch_add(1);
    RegisterLive(thread);
    return thread;
}

void SetTls(QV_Thread* host, QV_QVThread* thread, QV_Schedule* schedule)
{
    QV_ThreadLocal* tls = Tls();
    tls->thread = host;
    tls->qvthread = thread;
    tls->schedule = schedule;
}

// The end of a user thread on its OS thread: the runtime's hooks (not for an adopted thread,
// whose mutator the runtime handles itself), keys, trace, processor released.
void EndQVThread(QV_QVThread* thread)
{
    QV_Thread* host = thread->host;
    // The hook is stored under a general type and cast back to the signature it is called with;
    // its result is ignored.
    auto transit = reinterpret_cast<int (*)(void)>(QV_GScheduleManager.schdHooks[2].load());
    if (transit != nullptr && !thread->adopted) {
        transit();
    }
    // Runs while the thread still has its processor and its thread-local record, so a key's
    // destructor can still find the current user thread.
    QV_QVThreadKeysClean(thread);
    auto destructor = QV_GScheduleManager.destructorHook.load();
    if (destructor != nullptr && !thread->adopted) {
        destructor(thread->mutator);
    }
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_EXIT, -1, nullptr, 2, thread->id,
                          static_cast<uint64_t>(TRACE_STACK_QVTHREAD_EXIT));
    // Taken off the live list before its fields are cleared, so a visitor does not meet a
    // half-ended thread.
    UnregisterLive(thread);
    QV_Processor* processor = host->processor.exchange(nullptr);
    thread->state.store(QVTHREAD_FREE);
    thread->thread.store(nullptr);
    host->qvthread.store(nullptr);
    // Cleared before the processor goes on, so from here this OS thread no longer counts as a user
    // thread.
    SetTls(nullptr, nullptr, nullptr);
    if (processor != nullptr) {
        ReleaseProcessor(processor);
    }
    // Read now, because after ReturnRecord the record may already belong to a new thread.
    QV_Schedule* schedule = thread->schedule;
    ReturnRecord(thread);
    schedule->runq->live.fetch_sub(1); // the last use of the schedule
}

void* HostMain(void* arg)
{
    auto* host = static_cast<QV_Thread*>(arg);
    QV_QVThread* thread = host->own;
    host->id = KernelThreadId();
    SetTls(host, thread, thread->schedule);
    // The OS thread starts before its user thread is made runnable, and waits here until
    // MakeRunnable or a later pick has bound a processor to it.
    WaitGrant(host);
    Resumed(thread);
    auto create = reinterpret_cast<int (*)(void)>(QV_GScheduleManager.schdHooks[1].load());
    if (create != nullptr) {
        create();
    }
    // The argument points into the record itself, so it is valid until the entry function returns.
    // After EndQVThread neither host nor thread may be used.
    thread->entry(thread->argBlock);
    EndQVThread(thread);
    return nullptr;
}

} // namespace

void Resumed(QV_QVThread* thread)
{
    // A preempt request left from before the thread gave up its processor would otherwise make it
    // yield at its next preempt point.
    thread->preempt.store(0);
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_RUN, -1, nullptr, 1, thread->id);
}

} // namespace Quorvel::Scheduler

using namespace Quorvel::Scheduler;

void Quorvel::Scheduler::BindBootThread(QV_Schedule* schedule)
{
    // The first test runs before the exchange, so a caller that is already a user thread does not
    // claim the flag.
    if (Tls()->qvthread != nullptr || gBootBound.exchange(true)) {
        return;
    }
    QV_QVThread* thread = TakeRecord(schedule);
    if (thread == nullptr) {
        gBootBound.store(false);
        return;
    }
    QV_Thread* host = NewHost(thread);
    thread->id = 1;
    host->id = KernelThreadId();
    schedule->runq->live.fetch_add(1);
    RegisterLive(thread);
    SetTls(host, thread, schedule);
    {
        std::lock_guard<std::mutex> guard(schedule->runq->lock);
        // The caller is already running, so it is bound directly, without queue or grant.
        // BindLocked needs a processor, so one must be idle; QV_ScheduleNew calls this after
        // filling the idle list.
        BindLocked(PopIdleLocked(schedule), thread);
    }
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_CREATE, 10, thread, 1, thread->id);
    Resumed(thread);
}

QV_SCHED_API void QV_ScheduleBootThreadDetach(void)
{
    QV_QVThread* thread = Tls()->qvthread;
    if (thread == nullptr || thread->id != 1) {
        return;
    }
    EndQVThread(thread);
    // Released after the thread has fully ended, so that a boot thread can be bound again.
    gBootBound.store(false);
}

QV_SCHED_API QV_QVThread* QV_QVThreadAdoptForeign(QV_Schedule* schedule)
{
    if (schedule == nullptr || Tls()->qvthread != nullptr) {
        return nullptr;
    }
    QV_QVThread* thread = NewReadyRecord(schedule, 1);
    if (thread == nullptr) {
        return nullptr;
    }
    // Makes EndQVThread skip the runtime's hooks and lets QV_QVThreadReleaseForeign accept this
    // thread.
    thread->adopted = true;
    QV_Thread* host = thread->host;
    host->id = KernelThreadId();
    SetTls(host, thread, schedule);
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_CREATE, 10, thread, 1, thread->id);
    // The foreign OS thread competes for a processor like any other: if none is idle it is queued,
    // and the call blocks until one is granted.
    MakeRunnable(thread);
    WaitGrant(host);
    Resumed(thread);
    return thread;
}

QV_SCHED_API int QV_QVThreadReleaseForeign(void)
{
    QV_QVThread* thread = Tls()->qvthread;
    if (thread == nullptr || !thread->adopted) {
        return QV_SCHED_ERR_NOT_QVTHREAD;
    }
    EndQVThread(thread);
    return 0;
}

QV_SCHED_API void QV_QVThreadAttrInit(QV_QVThreadAttr* attr)
{
    if (attr != nullptr) {
        *attr = QV_QVThreadAttr{};
    }
}

QV_SCHED_API void QV_QVThreadAttrQVFromCSet(QV_QVThreadAttr* attr, bool fromC)
{
    if (attr != nullptr) {
        attr->fromC = fromC ? 1 : 0;
    }
}

QV_SCHED_API QV_QVThread* QV_QVThreadNew(QV_Schedule* schedule, const QV_QVThreadAttr* attr, QV_QVThreadFunc entry,
                                         const void* arg, size_t argSize, uint32_t)
{
    // A null argument is accepted if its size is 0. Larger arguments than the record's block are
    // refused, not cut short.
    if (schedule == nullptr || entry == nullptr || argSize > QV_QVTHREAD_ARG_MAX || (arg == nullptr && argSize != 0)) {
        return nullptr;
    }
    QV_QVThread* thread = NewReadyRecord(schedule, attr != nullptr ? attr->fromC : 0);
    if (thread == nullptr) {
        return nullptr;
    }
    QV_Thread* host = thread->host;
    thread->entry = entry;
    if (argSize != 0) {
        // Copied into the record, so the caller may drop its buffer as soon as this call returns.
        memcpy(thread->argBlock, arg, argSize);
    }
    pthread_attr_t threadAttr;
    pthread_attr_init(&threadAttr);
    // No one joins these OS threads, so they are detached and the system frees their resources
    // when they end.
    pthread_attr_setdetachstate(&threadAttr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    int rc = pthread_create(&handle, &threadAttr, HostMain, host);
    pthread_attr_destroy(&threadAttr);
    if (rc != 0) {
        // Undoes what NewReadyRecord did. The thread has not run, so its record is deleted and
        // does not go to the pool.
        UnregisterLive(thread);
        schedule->runq->live.fetch_sub(1);
        QV_QVThreadFree(thread, 0);
        return nullptr;
    }
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_CREATE, 10, thread, 1, thread->id);
    // From here the thread may run, end and have its record reused, so the trace event that reads
    // its id comes first and nothing reads the record afterwards.
    MakeRunnable(thread);
    return thread;
}

QV_SCHED_API QV_QVThread* QV_QVThreadSelf(void)
{
    return Tls()->qvthread;
}

QV_SCHED_API uint64_t QV_QVThreadGetId(const QV_QVThread* thread)
{
    return thread != nullptr ? thread->id : 0;
}

QV_SCHED_API int QV_QVThreadPark(QV_ParkUnlockFunc unlock, int32_t reason, void* arg)
{
    QV_QVThread* self = Tls()->qvthread;
    if (self == nullptr) {
        return QV_SCHED_ERR_NOT_QVTHREAD;
    }
    QV_Thread* host = self->host;
    // The park reason itself serves as the event number.
    QV_ScheduleTraceEvent(reason, -1, nullptr, 1, self->id);
    QV_Processor* processor = host->processor.exchange(nullptr);
    // Set before the callback, which may release the lock that keeps wakers out. QV_QVThreadReady
    // accepts only a parked thread, so a waker arriving right after the release would otherwise be
    // refused and the wake-up lost.
    self->state.store(QVTHREAD_PARKED);
    // The idle poll waits until after the callback: the parker may hold a lock (released by
    // the callback) that a poll callback needs.
    bool idle = processor != nullptr && ReleaseProcessor(processor, false);
    // A nonzero result means the callback refuses the park.
    int keep = unlock != nullptr ? unlock(arg, self) : 0;
    if (idle) {
        IdlePoll(self->schedule);
    }
    bool refused = false;
    if (keep != 0) {
        uint32_t parked = QVTHREAD_PARKED;
        // A waker may have readied the thread during the callback. Then this exchange fails and
        // the waker's own MakeRunnable stands; calling it twice would queue the thread twice.
        refused = self->state.compare_exchange_strong(parked, QVTHREAD_READY);
        if (refused) {
            MakeRunnable(self);
        }
    }
    // Needed even for a refused park, since the processor was handed over before the callback ran.
    WaitGrantPolling(host, self->schedule);
    if (!refused) {
        gParkReadyPairs.fetch_add(1, std::memory_order_relaxed);
    }
    Resumed(self);
    return 0;
}

uint64_t Quorvel::Scheduler::ParkReadyCount()
{
    // Relaxed order is enough, as the count is not used to order other data.
    return gParkReadyPairs.load(std::memory_order_relaxed);
}

QV_SCHED_API int QV_QVThreadReady(QV_QVThread* thread)
{
    if (thread == nullptr) {
        return QV_SCHED_ERR_INVALID_ARG;
    }
    uint32_t parked = QVTHREAD_PARKED;
    // Of several wakers one succeeds, and the others get QV_SCHED_ERR_NOT_PARKED, so the thread is
    // made runnable once for each park.
    if (!thread->state.compare_exchange_strong(parked, QVTHREAD_READY)) {
        return QV_SCHED_ERR_NOT_PARKED;
    }
    QV_QVThread* self = Tls()->qvthread;
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_UNBLOCK, -1, self, 2, thread->id,
                          static_cast<uint64_t>(TRACE_STACK_QVTHREAD_READY));
    MakeRunnable(thread);
    return 0;
}

QV_SCHED_API void QVThreadTryResched(void)
{
    QV_QVThread* self = Tls()->qvthread;
    if (self == nullptr) {
        return;
    }
    QV_Thread* host = self->host;
    QV_Processor* processor = host->processor.load();
    if (processor == nullptr) {
        return;
    }
    QV_QVThread* next = nullptr;
    {
        std::lock_guard<std::mutex> guard(processor->schedule->runq->lock);
        // Picked before the caller is queued, so it cannot pick itself. With nothing else to run
        // it returns and keeps its processor.
        next = PickLocked(processor);
        if (next == nullptr) {
            return;
        }
        // Cleared before the lock is released: once the caller is queued, another OS thread may
        // bind it to a new processor, and a later clear would wipe that binding.
        host->processor.store(nullptr);
        self->state.store(QVTHREAD_READY);
        PushGlobalLocked(processor->schedule, self);
        BindLocked(processor, next);
    }
    QV_ScheduleTraceEvent(TRACE_EV_THREAD_RESCHED, -1, nullptr, 1, static_cast<uint64_t>(TRACE_STACK_QVTHREAD_RESCHED));
    Grant(next->host);
    WaitGrant(host);
    Resumed(self);
}

QV_SCHED_API void QV_QVThreadPreemptPoint(void)
{
    QV_QVThread* self = Tls()->qvthread;
    // The exchange consumes the request, so one request causes at most one yield; a value other
    // than -1 is cleared without yielding.
    if (self != nullptr && self->preempt.exchange(0) == -1) {
        QVThreadTryResched();
    }
}

QV_SCHED_API int QV_QVThreadMcall(int (*func)(QV_QVThread* thread), QV_QVThread** current)
{
    if (func == nullptr || current == nullptr) {
        return QV_SCHED_ERR_INVALID_ARG;
    }
    // Calls the function directly on the caller's stack, without switching threads, and passes on
    // its result.
    return func(*current);
}

// Deletes the record without unlinking it, so it must already be off the live list and the pool.
QV_SCHED_API void QV_QVThreadFree(QV_QVThread* thread, uint32_t)
{
    delete thread;
}

QV_SCHED_API void* QV_QVThreadGetMutator(void)
{
    QV_QVThread* self = Tls()->qvthread;
    return self != nullptr ? self->mutator : nullptr;
}

QV_SCHED_API void QV_QVThreadSetMutator(void* mutator)
{
    QV_QVThread* self = Tls()->qvthread;
    // Ignored outside a user thread, where QV_QVThreadGetMutator returns null as well.
    if (self != nullptr) {
        self->mutator = mutator;
    }
}

QV_SCHED_API int QVThreadKeyCreate(uint32_t* key, void (*destructor)(void* value))
{
    NoteSetupCall("QVThreadKeyCreate");
    return static_cast<int>(QV_QVThreadKeyCreateInner(key, destructor));
}
