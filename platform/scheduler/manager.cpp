// The schedule manager: schedules, the thread-local hook, registration of the runtime's hooks,
// the list of live user threads, the monitor's start and stop, and trace events.
#include <unistd.h>

#include <new>

#include "platform/scheduler/core_internal.h"
#include "platform/scheduler/pieces_seam.h"
#include "platform/scheduler/setup_log.h"

extern "C" {
// Holds the schedule list, the default schedule and the registered hooks. QV_ScheduleNew and
// QV_ScheduleDelete both lock its mutex first and scheduleListMutex second; new code that needs
// both has to keep that order or the two can deadlock.
QV_ScheduleManager QV_GScheduleManager;
long QV_GPageSize = 4096;
}

namespace Quorvel::Scheduler {

namespace {

std::mutex gLiveMutex;
// Sentinel of a circular list guarded by gLiveMutex. An empty list points at itself, so linking
// and unlinking need no null test.
QV_ListNode gLive = {&gLive, &gLive};
// Starts at 2 because BindBootThread gives the boot thread id 1 itself.
std::atomic<uint64_t> gNextThreadId{2};
std::atomic<uint32_t> gNextProcessorId{1};

// Free user-thread records a schedule keeps through the monitor's trimming, per processor.
constexpr uint64_t POOL_WATERMARK_PER_PROCESSOR = 16;

// Held across the whole start or join of a monitor, so two schedules created at once cannot both
// start one.
std::mutex gMonitorMutex;
QV_Schedule* gMonitorSchedule = nullptr; // the schedule the running monitor was started with
bool gMonitorAutoStart = true;

void ListInit(QV_ListNode* sentinel)
{
    sentinel->prev = sentinel;
    sentinel->next = sentinel;
}

QV_Processor* NewProcessor(QV_Schedule* schedule)
{
    auto* processor = new (std::nothrow) QV_Processor();
    if (processor == nullptr) {
        return nullptr;
    }
    processor->id = gNextProcessorId.fetch_add(1);
    processor->schedule = schedule;
    pthread_spin_init(&processor->poolLock, PTHREAD_PROCESS_PRIVATE);
    ListInit(&processor->poolList);
    return processor;
}

// Also takes down a half-built schedule when QV_ScheduleNew runs out of memory, hence the tests
// for a null processor and a null run queue. Nothing may use the schedule any longer, as no lock
// is taken here.
void FreeSchedule(QV_Schedule* schedule)
{
    for (uint32_t i = 0; i < schedule->processorNum; ++i) {
        if (schedule->processors[i] != nullptr) {
            pthread_spin_destroy(&schedule->processors[i]->poolLock);
            delete schedule->processors[i];
        }
    }
    delete[] schedule->processors;
    while (schedule->poolList.next != &schedule->poolList) {
        QV_ListNode* node = schedule->poolList.next;
        node->next->prev = node->prev;
        node->prev->next = node->next;
        // The pool links records through their link member and the node is cast straight to the
        // record, so link has to stay the first member of QV_QVThread.
        QV_QVThreadFree(reinterpret_cast<QV_QVThread*>(node), 0);
    }
    if (schedule->runq != nullptr) {
        // Comes before SchdpollFreeList, because it puts the wake-up descriptor on the
        // deferred-free list which that call then frees, and before the delete of runq, which it
        // reads.
        ReturnWakeFd(schedule);
        SchdpollFreeList(schedule);
    }
    delete schedule->runq;
    pthread_mutex_destroy(&schedule->mutex);
    pthread_mutex_destroy(&schedule->poolMutex);
    pthread_spin_destroy(&schedule->freeLock);
    delete schedule;
}

} // namespace

// Appends before the sentinel, so QV_ScheduleAllQVThreadVisit meets the threads in the order they
// were registered.
void RegisterLive(QV_QVThread* thread)
{
    std::lock_guard<std::mutex> guard(gLiveMutex);
    thread->allLink.prev = gLive.prev;
    thread->allLink.next = &gLive;
    gLive.prev->next = &thread->allLink;
    gLive.prev = &thread->allLink;
}

void UnregisterLive(QV_QVThread* thread)
{
    std::lock_guard<std::mutex> guard(gLiveMutex);
    thread->allLink.prev->next = thread->allLink.next;
    thread->allLink.next->prev = thread->allLink.prev;
    // Leaves the node linked to itself, so unregistering it again changes nothing in the list.
    ListInit(&thread->allLink);
}

uint64_t NextThreadId()
{
    return gNextThreadId.fetch_add(1);
}

void MonitorFollowDefault()
{
    std::lock_guard<std::mutex> guard(gMonitorMutex);
    QV_Schedule* schedule = __atomic_load_n(&QV_GScheduleManager.defaultSchedule, __ATOMIC_ACQUIRE);
    // Does nothing while a monitor is running. A failed start leaves gMonitorSchedule null, so the
    // next schedule created or deleted tries again.
    if (gMonitorSchedule == nullptr && gMonitorAutoStart && schedule != nullptr && QV_SchmonStart(schedule) == 0) {
        gMonitorSchedule = schedule;
    }
}

// The monitor ends once its schedule's run state reads 2.
void MonitorStop(QV_Schedule* schedule)
{
    std::lock_guard<std::mutex> guard(gMonitorMutex);
    if (gMonitorSchedule == schedule) {
        // The schedule's run state must already be SCHEDULE_EXITING, otherwise this join waits for
        // a monitor that has no reason to end. Clearing gMonitorSchedule afterwards lets
        // MonitorFollowDefault start a new one.
        pthread_join(QV_GScheduleManager.schmonThread, nullptr);
        gMonitorSchedule = nullptr;
    }
}

void SetMonitorAutoStart(bool on)
{
    std::lock_guard<std::mutex> guard(gMonitorMutex);
    gMonitorAutoStart = on;
}

} // namespace Quorvel::Scheduler

using namespace Quorvel::Scheduler;

namespace {

// Initial-exec: the runtime is loaded with the program, so the record sits in the static TLS
// block and is found without a call (every trace event looks it up).
__attribute__((tls_model("initial-exec"))) thread_local QV_ThreadLocal gTlsRecord;

QV_ThreadLocal* DefaultTls()
{
    return &gTlsRecord;
}

} // namespace

extern "C" {
QV_ThreadLocal* (*QV_GGetTlsFunc)(void) = DefaultTls;
}

QV_SCHED_API void ScheduleAttrInitWithParams(QV_ScheduleAttr* attr, bool stackGuardCheck, bool bindBootThread,
                                             QV_ConcurrencyParam param)
{
    NoteSetupCall("ScheduleAttrInitWithParams stackGuardCheck=%d bindBootThread=%d processorNum=%u", stackGuardCheck,
                  bindBootThread, param.processorNum);
    if (attr == nullptr) {
        return;
    }
    attr->value0 = param.value0;
    attr->value1 = param.value1;
    attr->processorNum = param.processorNum;
    attr->stackGuardCheck = stackGuardCheck;
    attr->bindBootThread = bindBootThread;
}

QV_SCHED_API QV_Schedule* QV_ScheduleNew(uint32_t type, const QV_ScheduleAttr* attr)
{
    NoteSetupCall("QV_ScheduleNew type=%u", type);
    uint32_t processorNum = attr != nullptr ? attr->processorNum : 0;
    // No attributes, or a count of 0, means one processor for each online CPU; if sysconf fails
    // with -1, the schedule gets a single processor.
    if (processorNum == 0) {
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        processorNum = online > 0 ? static_cast<uint32_t>(online) : 1;
    }
    auto* schedule = new (std::nothrow) QV_Schedule();
    if (schedule == nullptr) {
        return nullptr;
    }
    schedule->type = type;
    pthread_mutex_init(&schedule->mutex, nullptr);
    pthread_mutex_init(&schedule->poolMutex, nullptr);
    pthread_spin_init(&schedule->freeLock, PTHREAD_PROCESS_PRIVATE);
    ListInit(&schedule->poolList);
    schedule->runq = new (std::nothrow) RunQueue();
    if (schedule->runq != nullptr) {
        // A failed eventfd gives -1 here and does not fail the creation: Pollable then refuses the
        // schedule, and its parked threads sleep without polling.
        schedule->runq->wakeFd = TakeWakeFd();
    }
    // The trailing parentheses set every entry to null, which lets FreeSchedule skip processors
    // that were not created.
    schedule->processors = new (std::nothrow) QV_Processor*[processorNum]();
    schedule->processorNum = processorNum;
    // Grows with the processor count: 8 processors keep up to 16 * 8 = 128 free records.
    schedule->poolWatermark = POOL_WATERMARK_PER_PROCESSOR * processorNum;
    bool complete = schedule->runq != nullptr && schedule->processors != nullptr;
    for (uint32_t i = 0; complete && i < processorNum; ++i) {
        schedule->processors[i] = NewProcessor(schedule);
        complete = schedule->processors[i] != nullptr;
    }
    if (!complete) {
        if (schedule->processors == nullptr) {
            // FreeSchedule loops up to processorNum, so the count has to drop to 0 when there is
            // no array to index.
            schedule->processorNum = 0;
        }
        FreeSchedule(schedule);
        return nullptr;
    }
    // The idle list hands out processors in array order.
    for (uint32_t i = processorNum; i > 0; --i) {
        // Run without the queue lock, since no other thread can reach the schedule before it is
        // linked into the list below. Each push goes to the front: with 3 processors the order 2,
        // 1, 0 leaves 0 to be popped first.
        PushIdleLocked(schedule->processors[i - 1]);
    }
    pthread_mutex_lock(&QV_GScheduleManager.mutex);
    pthread_mutex_lock(&QV_GScheduleManager.scheduleListMutex);
    // Walks the links rather than the nodes, so an empty list and a filled one are handled alike.
    // Appending at the tail keeps the oldest schedule at the head, where QV_ScheduleDelete looks
    // for the next default.
    QV_Schedule** tail = &QV_GScheduleManager.scheduleHead;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = schedule;
    ++QV_GScheduleManager.scheduleCount;
    if (QV_GScheduleManager.defaultSchedule == nullptr) {
        __atomic_store_n(&QV_GScheduleManager.defaultSchedule, schedule, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&QV_GScheduleManager.scheduleListMutex);
    pthread_mutex_unlock(&QV_GScheduleManager.mutex);
    // Called once the manager's mutexes are released. It starts a monitor if this is the first
    // schedule, and otherwise usually finds one running.
    MonitorFollowDefault();
    if (attr != nullptr && attr->bindBootThread) {
        BindBootThread(schedule);
    }
    return schedule;
}

QV_SCHED_API int QV_ScheduleDelete(QV_Schedule* schedule)
{
    // Refused while user threads are still counted. EndQVThread lowers the count as its last use
    // of the schedule, so 0 means that no ending thread will touch it again.
    if (schedule == nullptr || schedule->runq->live.load() != 0) {
        return QV_SCHED_ERR_INVALID_ARG;
    }
    // Stored before the waits below, because both the visiting monitor and the join in MonitorStop
    // depend on the monitor seeing it.
    schedule->runState.store(SCHEDULE_EXITING);
    pthread_mutex_lock(&QV_GScheduleManager.mutex);
    // The monitor polls or sleeps with the manager mutex released: wait until it has left.
    while (QV_GScheduleManager.schmonVisiting.load() == schedule) {
        pthread_mutex_unlock(&QV_GScheduleManager.mutex);
        usleep(100);
        pthread_mutex_lock(&QV_GScheduleManager.mutex);
    }
    pthread_mutex_lock(&QV_GScheduleManager.scheduleListMutex);
    for (QV_Schedule** link = &QV_GScheduleManager.scheduleHead; *link != nullptr; link = &(*link)->next) {
        if (*link == schedule) {
            *link = schedule->next;
            --QV_GScheduleManager.scheduleCount;
            break;
        }
    }
    if (QV_GScheduleManager.defaultSchedule == schedule) {
        // The oldest remaining schedule takes over, or null if none is left. This precedes
        // MonitorFollowDefault, which reads it: with A and B, deleting A makes B the default and
        // moves the monitor to B.
        __atomic_store_n(&QV_GScheduleManager.defaultSchedule, QV_GScheduleManager.scheduleHead, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&QV_GScheduleManager.scheduleListMutex);
    pthread_mutex_unlock(&QV_GScheduleManager.mutex);
    MonitorStop(schedule);
    MonitorFollowDefault();
    // Follows the monitor's join, as the monitor polls through the netpoll, and precedes
    // FreeSchedule, which gives back a wake-up descriptor whose registration must have ended.
    QV_NetpollExit(schedule->netpoll);
    FreeSchedule(schedule);
    return 0;
}

QV_SCHED_API void QV_ScheduleGetTlsHookRegister(QV_ThreadLocal* (*getter)(void))
{
    NoteSetupCall("QV_ScheduleGetTlsHookRegister");
    if (getter != nullptr) {
        // Tls() goes through this pointer on each call, so a getter that returns a different
        // record does not see what SetTls stored earlier. Register it before threads are bound.
        // Null is ignored and keeps the current getter.
        QV_GGetTlsFunc = getter;
    }
}

QV_SCHED_API void QV_QVThreadStackReversedSet(uint64_t bytes)
{
    NoteSetupCall("QV_QVThreadStackReversedSet %llu", static_cast<unsigned long long>(bytes));
    QV_GScheduleManager.reservedStackSize = bytes;
}

QV_SCHED_API int QV_QVThreadSchdHookRegister(QV_SchdHook hook, uint32_t slot)
{
    NoteSetupCall("QV_QVThreadSchdHookRegister slot=%u", slot);
    // schdHooks has four slots. HostMain calls slot 1 on a new user thread before its entry
    // function, and EndQVThread calls slot 2 at the end; a null hook is skipped there.
    if (slot >= 4) {
        return QV_SCHED_ERR_INVALID_ARG;
    }
    QV_GScheduleManager.schdHooks[slot].store(hook);
    return 0;
}

QV_SCHED_API void QV_QVThreadDestructorHookRegister(void (*hook)(void* mutator))
{
    NoteSetupCall("QV_QVThreadDestructorHookRegister");
    QV_GScheduleManager.destructorHook.store(hook);
}

QV_SCHED_API void QV_QVThreadGetMutatorStatusHookRegister(bool (*hook)(void* mutator))
{
    NoteSetupCall("QV_QVThreadGetMutatorStatusHookRegister");
    QV_GScheduleManager.mutatorStatusHook.store(hook);
}

QV_SCHED_API void QV_SchedulePollHookRegister(QV_SchedulePollFunc poll)
{
    // Storing null goes back to QV_SchdpollAcquire, see PollFunction.
    QV_GScheduleManager.pollHook.store(poll);
}

QV_SCHED_API void QV_ScheduleAllQVThreadVisit(void (*adapter)(QV_QVThread* thread, void* visitor), void* visitor)
{
    if (adapter == nullptr) {
        return;
    }
    // Held during the callbacks, so no listed thread can finish unregistering meanwhile. The
    // adapter must not create or end a user thread itself: that takes the same non-recursive mutex
    // and would deadlock.
    std::lock_guard<std::mutex> guard(gLiveMutex);
    for (QV_ListNode* node = gLive.next; node != &gLive; node = node->next) {
        adapter(reinterpret_cast<QV_QVThread*>(reinterpret_cast<char*>(node) - offsetof(QV_QVThread, allLink)),
                visitor);
    }
}

QV_SCHED_API int QV_ScheduleRecursiveLockCreate(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) {
        return QV_SCHED_ERR_INVALID_ARG;
    }
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
        return rc;
    }
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) {
        rc = pthread_mutex_init(mutex, &attr);
    }
    // The mutex does not depend on the attribute object after its initialisation, so it is
    // destroyed on success and failure alike.
    pthread_mutexattr_destroy(&attr);
    return rc;
}

QV_SCHED_API void QV_ScheduleTraceEvent(int32_t event, int32_t stackDepth, QV_QVThread* thread, int32_t argCount, ...)
{
    auto record = QV_GScheduleManager.traceHooks.traceEvent.load();
    if (record == nullptr) {
        return;
    }
    // The first 16-bit word of the trace area is the on switch. It is read without a null test, so
    // the area has to be in place before a trace hook is installed.
    auto* on = reinterpret_cast<uint16_t*>(QV_GScheduleManager.traceArea);
    if (__atomic_load_n(on, __ATOMIC_ACQUIRE) == 0) {
        return;
    }
    va_list args;
    va_start(args, argCount);
    record(event, stackDepth, thread, argCount, args);
    va_end(args);
}
