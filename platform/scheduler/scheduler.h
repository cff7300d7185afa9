// The user-thread scheduler core (stand-in): the records the scheduler pieces read and write
// directly, and the core's operations. One OS thread per user thread; a user thread executes
// only while it holds one of its schedule's processors. The contract: docs/scheduler-standin.md.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/scheduler/pieces_seam.h"
#include "platform/scheduler/sched_export.h"
#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/timer.h"
#include "platform/scheduler/trace_events.h"

struct Netpoll;  // the scheduler pieces' netpoll
struct PollDesc; // the poll layer's descriptor
struct TraceBuf; // the trace library's buffer
struct QV_Schedule;
struct QV_Processor;
struct QV_Thread;
struct QV_QVThread;

// User-thread states.
enum : uint32_t {
    QVTHREAD_FREE = 0, // not started, or ended
    QVTHREAD_READY = 1,
    QVTHREAD_RUNNING = 2,
    QVTHREAD_PARKED = 3,
    QVTHREAD_SYSCALL = 4,
};
// Processor states.
enum : uint32_t {
    PROCESSOR_IDLE = 0,
    PROCESSOR_RUNNING = 1,
    PROCESSOR_SYSCALL = 3,
};
// Schedule run state (first word): 2 ends the monitor; 3 keeps the poll layer away.
enum : uint32_t {
    SCHEDULE_RUNNING = 0,
    SCHEDULE_EXITING = 2,
    SCHEDULE_NO_POLL = 3,
};

// Error codes of the core (QV_SCHED_ERR_NOT_QVTHREAD: pieces_seam.h).
enum : uint32_t {
    QV_SCHED_ERR_INVALID_ARG = 0x10040206, // a null or unusable argument
    QV_SCHED_ERR_NOT_PARKED = 0x10040207,  // QV_QVThreadReady on a thread that is not parked
    QV_SCHED_ERR_NO_MEMORY = 0x10040002,
    QV_SCHED_ERR_THREAD_CREATE = 0x10040200,
};

// Values of an OS thread's wake-up word.
enum : uint32_t {
    QV_GRANT_WAITING = 0, // sleeping on the word
    QV_GRANT_GIVEN = 1,   // a processor has been handed over
    QV_GRANT_POLLING = 2, // blocked in the schedule's netpoll: the wake-up descriptor breaks the wait
};

// Two links; a record that starts with one can sit in a circular list with a sentinel.
struct QV_ListNode {
    QV_ListNode* prev;
    QV_ListNode* next;
};

constexpr uint32_t QV_LOCAL_RUNQ_SIZE = 256;
constexpr size_t QV_QVTHREAD_ARG_MAX = 256;

// The park callback: runs once the parker is off its processor; 0 keeps it parked.
typedef int (*QV_ParkUnlockFunc)(void* arg, QV_QVThread* thread);
// Entry of a user thread; receives the thread's copy of the argument block.
typedef void* (*QV_QVThreadFunc)(void* arg);

// An OS thread known to the scheduler.
struct QV_Thread {
    uint64_t id;                          // the kernel thread id
    std::atomic<QV_Processor*> processor; // current processor, null while in a system call
    QV_Processor* syscallProcessor;       // the processor held when the system call began
    std::atomic<QV_QVThread*> qvthread;   // current user thread
    QV_QVThread* schedThread;             // own scheduling thread: none in this core (null)
    std::atomic<int64_t>* preemptWord;    // first preempt word (receives -1)
    std::atomic<int64_t>* preemptWord2;   // second preempt word (preempt callback result)
    // Core-private from here.
    std::atomic<uint32_t> grant; // futex word: QV_GRANT_*
    QV_QVThread* own;            // the user thread this OS thread hosts
};

// A user thread.
struct QV_QVThread {
    QV_ListNode link;            // words 0-1: pool lists
    void* refSlots[2];           // words 2-3: the runtime's reference slots
    std::atomic<uint32_t> state; // QVTHREAD_*
    uint32_t fromC;              // started from native code
    uint64_t id;                 // 1 for the boot thread, then 2, 3 ...
    QV_Schedule* schedule;
    std::atomic<QV_Thread*> thread; // the OS thread running it (null while queued after a hand-off)
    void* mutator;
    void* specificValues[QVTHREAD_KEY_MAX]; // user-thread-local values, one per key
    std::atomic<int64_t> preempt;           // -1: yield at the next preemption point
    std::atomic<int64_t> preemptAux;        // the manager's preempt callback result
    // Core-private from here.
    QV_Thread* host;      // the OS thread bound to this user thread for life (hostRecord)
    QV_Thread hostRecord; // lives as long as the record: the monitor may still read it
    QV_QVThreadFunc entry;
    alignas(16) unsigned char argBlock[QV_QVTHREAD_ARG_MAX];
    QV_ListNode allLink; // the manager's list of live user threads
    bool adopted;        // an OS thread of its own adopted by QV_QVThreadAdoptForeign
};

// A processor: the right to execute user code on a schedule.
struct QV_Processor {
    uint32_t id;                          // non-zero, unique in the process
    std::atomic<uint32_t> state;          // PROCESSOR_*
    std::atomic<uint64_t> schedTick;      // advanced every time the processor schedules
    uint64_t lastSeenTick;                // the monitor's
    uint64_t lastSeenTime;                // the monitor's
    std::atomic<QV_QVThread*> nextThread; // runs before the local run queue
    std::atomic<uint32_t> runqHead;
    std::atomic<uint32_t> runqTail;
    pthread_spinlock_t poolLock; // guards poolList and poolCount
    QV_ListNode poolList;        // free user-thread records (sentinel)
    uint32_t poolCount;
    std::atomic<QV_Thread*> thread; // bound OS thread, null while idle or in a system call
    TraceBuf* traceBuf;             // the trace library's per-processor buffer
    uint32_t traceWriter;           // the trace library's: its holder writes traceBuf
    QV_Schedule* schedule;
    // Core-private from here.
    QV_QVThread* runq[QV_LOCAL_RUNQ_SIZE];
    QV_Processor* idleNext;
};

// A schedule: processors, run queues, netpoll and pools.
struct QV_Schedule {
    std::atomic<uint32_t> runState;     // first word: SCHEDULE_*
    std::atomic<uint32_t> specialState; // second word: 0 normal running
    pthread_mutex_t mutex;              // netpoll creation; the one-poller lock
    Netpoll* netpoll;                   // null until the poll layer needs it
    pthread_spinlock_t freeLock;        // guards freeHead
    PollDesc* freeHead;                 // the poll layer's deferred-free list
    uint32_t processorNum;
    QV_Processor** processors; // processorNum entries
    // The parked OS thread that waits in the netpoll for the schedule; while there is one the
    // monitor sleeps instead of waiting in the netpoll itself.
    std::atomic<QV_Thread*> poller;
    std::atomic<uint32_t> handoffVeto; // non-zero: no system-call hand-off
    std::atomic<uint64_t> handoffCount;
    std::atomic<uint32_t> globalRunqCount;
    pthread_mutex_t poolMutex; // guards poolList, poolCount, poolWatermark
    QV_ListNode poolList;      // free user-thread records (sentinel)
    uint32_t poolCount;
    uint64_t poolWatermark;
    QV_Schedule* next; // the manager's schedule list
    uint32_t type;
    // Core-private from here.
    struct RunQueue* runq;
};

// Trace hook slots, written by the trace library (atomic: read on every event).
struct QV_TraceHooks {
    std::atomic<void (*)(void)> traceDeregister;
    std::atomic<bool (*)(uint16_t startValue)> traceStart;
    std::atomic<bool (*)(void)> traceStop;
    std::atomic<void (*)(int32_t event, int32_t stackDepth, QV_QVThread* thread, int32_t argCount, va_list args)>
        traceEvent;
    std::atomic<const void* (*)(int32_t* length)> traceDump;
    std::atomic<QV_QVThread* (*)(void)> traceReaderGet;
};

constexpr size_t QV_SCHEDULE_TRACE_AREA_SIZE = 1024;

typedef void (*QV_SchdHook)(void);
typedef void (*QV_ProcessorVisitFunc)(QV_Processor* processor, uint64_t now);
typedef void (*QV_ProcessorSpecialVisitFunc)(QV_Processor* processor, uint64_t* word, int arg);
typedef int64_t (*QV_PreemptFunc)(QV_Processor* processor);
typedef int32_t (*QV_SchedulePollFunc)(QV_Schedule* schedule, QV_QVThread** out, uint32_t max, int32_t timeoutMs);

// The schedule manager.
struct QV_ScheduleManager {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;             // the manager mutex
    pthread_mutex_t scheduleListMutex = PTHREAD_MUTEX_INITIALIZER; // guards the schedule list for its readers
    QV_Schedule* scheduleHead;                                     // list of schedules, in creation order
    uint32_t scheduleCount;
    QV_Schedule* defaultSchedule; // the first schedule; null before it exists
    pthread_t schmonThread;       // the monitor thread
    // The schedule the monitor polls or sleeps on with the manager mutex released (deleting it
    // waits), and the one whose netpoll it is waiting in.
    std::atomic<QV_Schedule*> schmonVisiting;
    std::atomic<QV_Schedule*> schmonPolling;
    QV_ProcessorVisitFunc processorVisit;
    uint32_t specialVisitFlag;
    QV_ProcessorSpecialVisitFunc specialVisit;
    QV_PreemptFunc preemptCallback;
    QV_TraceHooks traceHooks;
    // The trace library's state; it starts with the uint16 `on` (read atomically by the core).
    alignas(64) unsigned char traceArea[QV_SCHEDULE_TRACE_AREA_SIZE];
    // Hooks registered by the runtime.
    std::atomic<QV_SchdHook> schdHooks[4];
    std::atomic<void (*)(void* mutator)> destructorHook;
    std::atomic<bool (*)(void* mutator)> mutatorStatusHook;
    std::atomic<QV_SchedulePollFunc> pollHook; // null: QV_SchdpollAcquire when linked
    uint64_t reservedStackSize;
};

// What QV_GGetTlsFunc returns: the calling OS thread's scheduler record. Its first two words
// are not the core's: the runtime's thread-local data shares the record and keeps its own words
// there (platform/runtime/thread_local_data.h).
struct QV_ThreadLocal {
    void* runtimeWords[2];
    QV_QVThread* qvthread; // current user thread, null outside one
    QV_Thread* thread;     // null on an OS thread unknown to the scheduler
    QV_Schedule* schedule; // current schedule
};

// Schedule attribute and the runtime's concurrency parameter.
struct QV_ConcurrencyParam {
    uint64_t value0;
    uint64_t value1;
    uint32_t processorNum;
};
struct QV_ScheduleAttr {
    uint64_t value0;
    uint64_t value1;
    uint32_t processorNum; // 0: one per online CPU
    bool stackGuardCheck;
    bool bindBootThread; // the creating thread becomes user thread 1
};
struct QV_QVThreadAttr {
    uint32_t fromC;
    uint32_t reserved;
};

extern "C" {
QV_DLL_EXPORT extern QV_ScheduleManager QV_GScheduleManager;
QV_DLL_EXPORT extern QV_ThreadLocal* (*QV_GGetTlsFunc)(void);
QV_DLL_EXPORT extern long QV_GPageSize;
}

// Schedules and registration.
QV_SCHED_API void ScheduleAttrInitWithParams(QV_ScheduleAttr* attr, bool stackGuardCheck, bool bindBootThread,
                                             QV_ConcurrencyParam param);
QV_SCHED_API QV_Schedule* QV_ScheduleNew(uint32_t type, const QV_ScheduleAttr* attr);
// Ends a schedule that has no live user thread: 0, or QV_SCHED_ERR_INVALID_ARG.
QV_SCHED_API int QV_ScheduleDelete(QV_Schedule* schedule);
QV_SCHED_API void QV_ScheduleGetTlsHookRegister(QV_ThreadLocal* (*getter)(void));
QV_SCHED_API void QV_QVThreadStackReversedSet(uint64_t bytes);
QV_SCHED_API int QV_QVThreadSchdHookRegister(QV_SchdHook hook, uint32_t slot);
QV_SCHED_API void QV_QVThreadDestructorHookRegister(void (*hook)(void* mutator));
QV_SCHED_API void QV_QVThreadGetMutatorStatusHookRegister(bool (*hook)(void* mutator));
QV_SCHED_API void QV_SchedulePollHookRegister(QV_SchedulePollFunc poll);
QV_SCHED_API void QV_ScheduleAllQVThreadVisit(void (*adapter)(QV_QVThread* thread, void* visitor), void* visitor);
QV_SCHED_API int QV_ScheduleRecursiveLockCreate(pthread_mutex_t* mutex);
QV_SCHED_API void QV_ScheduleTraceEvent(int32_t event, int32_t stackDepth, QV_QVThread* thread, int32_t argCount, ...);

// User threads.
QV_SCHED_API void QV_QVThreadAttrInit(QV_QVThreadAttr* attr);
QV_SCHED_API void QV_QVThreadAttrQVFromCSet(QV_QVThreadAttr* attr, bool fromC);
QV_SCHED_API QV_QVThread* QV_QVThreadNew(QV_Schedule* schedule, const QV_QVThreadAttr* attr, QV_QVThreadFunc entry,
                                         const void* arg, size_t argSize, uint32_t reserved);
QV_SCHED_API QV_QVThread* QV_QVThreadSelf(void);
QV_SCHED_API uint64_t QV_QVThreadGetId(const QV_QVThread* thread);
QV_SCHED_API int QV_QVThreadPark(QV_ParkUnlockFunc unlock, int32_t reason, void* arg);
QV_SCHED_API int QV_QVThreadReady(QV_QVThread* thread);
QV_SCHED_API void QV_QVThreadAddBatch(QV_QVThread** threads, uint32_t count);
QV_SCHED_API void QVThreadTryResched(void);
QV_SCHED_API void QV_QVThreadPreemptPoint(void);
QV_SCHED_API int QV_QVThreadMcall(int (*func)(QV_QVThread* thread), QV_QVThread** current);
QV_SCHED_API void QV_QVThreadFree(QV_QVThread* thread, uint32_t reserved);
QV_SCHED_API void* QV_QVThreadGetMutator(void);
QV_SCHED_API void QV_QVThreadSetMutator(void* mutator);
QV_SCHED_API int QVThreadKeyCreate(uint32_t* key, void (*destructor)(void* value));
// The boot thread (user thread 1) leaves the scheduler: keys cleaned, processor released.
QV_SCHED_API void QV_ScheduleBootThreadDetach(void);
// The calling OS thread, unknown to the scheduler, becomes a user thread of the schedule and
// waits for a processor, as a new thread does; the runtime's start hook does not run. Null when
// it already is a user thread, the schedule is null or no record can be had.
QV_SCHED_API QV_QVThread* QV_QVThreadAdoptForeign(QV_Schedule* schedule);
// Ends the adopted user thread of the calling OS thread as a user thread ends (keys cleaned,
// exit event, processor handed on, record back to the pool) without the runtime's exit and
// destructor hooks; the OS thread goes on unknown to the scheduler. 0, or
// QV_SCHED_ERR_NOT_QVTHREAD when the calling thread is no adopted user thread.
QV_SCHED_API int QV_QVThreadReleaseForeign(void);

// Processors and OS threads.
QV_SCHED_API QV_Processor* QV_ProcessorAlloc(QV_Schedule* schedule, uint32_t reserved);
QV_SCHED_API void QV_ProcessorLocalWrite(QV_QVThread* thread, uint32_t asNext);
QV_SCHED_API void QV_ScheduleGlobalWrite(QV_QVThread** threads, uint32_t count);
QV_SCHED_API void QV_ThreadStop(QV_Schedule* schedule);
QV_SCHED_API void QV_ProcessorSchedule(void);
QV_SCHED_API int QV_ThreadAllocBindProcessor(QV_Processor* processor, uint32_t reserved);

// Parks ended by a readying from elsewhere (QV_QVThreadReady, a poll, a lock's or wait queue's
// waker, a time-out), counted process-wide with a relaxed increment; a park its unlock callback
// refused is not counted. The benchmarks' wake-ups of user threads.
namespace Quorvel::Scheduler {
uint64_t ParkReadyCount();
} // namespace Quorvel::Scheduler
