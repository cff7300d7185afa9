// Registration of the six hooks, start and stop of a trace.
#include <sched.h>

#include <cstdlib>

#include "runtime/src/QVThread/src/basetime.h"
#include "runtime/src/QVThread/src/page_size.h"
#include "runtime/src/QVThread/src/trace/trace_state.h"

QV_PAGE_SIZE_CONSTRUCTOR()

namespace {

// The calling OS thread's user thread when it is not that OS thread's own scheduling thread.
QV_QVThread* TracedSelf(QV_Thread** host)
{
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    if (tls == nullptr || tls->qvthread == nullptr || tls->thread == nullptr ||
        tls->qvthread == tls->thread->schedThread) {
        return nullptr;
    }
    *host = tls->thread;
    return tls->qvthread;
}

// Every processor's buffer goes to the full list, in schedule and array order.
void QueueProcessorBuffers()
{
    pthread_mutex_lock(&QV_GScheduleManager.scheduleListMutex);
    for (QV_Schedule* schedule = QV_GScheduleManager.scheduleHead; schedule != nullptr; schedule = schedule->next) {
        for (uint32_t i = 0; i < schedule->processorNum; ++i) {
            QV_TraceFullQueue(&schedule->processors[i]->traceBuf);
        }
    }
    pthread_mutex_unlock(&QV_GScheduleManager.scheduleListMutex);
}

// Writers inside a buffer: counted in the shards, or marking their processor.
bool WritersInside()
{
    if (TraceWriters() != 0) {
        return true;
    }
    bool marked = false;
    pthread_mutex_lock(&QV_GScheduleManager.scheduleListMutex);
    for (QV_Schedule* schedule = QV_GScheduleManager.scheduleHead; schedule != nullptr && !marked;
         schedule = schedule->next) {
        for (uint32_t i = 0; i < schedule->processorNum && !marked; ++i) {
            marked = TraceLoad(schedule->processors[i]->traceWriter, std::memory_order_acquire) != 0;
        }
    }
    pthread_mutex_unlock(&QV_GScheduleManager.scheduleListMutex);
    return marked;
}

void SetHooks(bool installed)
{
    QV_TraceHooks& hooks = QV_GScheduleManager.traceHooks;
    hooks.traceDeregister.store(installed ? QV_TraceDeregister : nullptr);
    hooks.traceStart.store(installed ? QV_TraceStart : nullptr);
    hooks.traceStop.store(installed ? QV_TraceStop : nullptr);
    hooks.traceEvent.store(installed ? TraceRecordEvent : nullptr);
    hooks.traceDump.store(installed ? QV_TraceDump : nullptr);
    hooks.traceReaderGet.store(installed ? QV_TraceReaderGet : nullptr);
}

bool CreateLocks(Trace& trace)
{
    int rc = QV_ScheduleRecursiveLockCreate(&trace.lock);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "lock init failed");
        return false;
    }
    rc = QV_ScheduleRecursiveLockCreate(&trace.bufLock);
    if (rc != 0) {
        pthread_mutex_destroy(&trace.lock);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "bufLock init failed");
        return false;
    }
    TraceStore(trace.lockInited, true);
    return true;
}

} // namespace

QV_TRACE_API void QV_TraceRegister(void)
{
    SetHooks(true);
}

QV_TRACE_API void QV_TraceDeregister(void)
{
    SetHooks(false);
}

QV_TRACE_API void TraceRecordStartEvent(void)
{
    TraceRecordStringEvent("libquorvel-runtime.so");
    QV_Thread* host = nullptr;
    if (QV_QVThread* self = TracedSelf(&host)) {
        uint64_t id = QV_QVThreadGetId(self);
        QV_ScheduleTraceEvent(TRACE_EV_PROC_START, -1, nullptr, 1, host->id);
        QV_ScheduleTraceEvent(TRACE_EV_THREAD_CREATE, 10, self, 1, id);
        QV_ScheduleTraceEvent(TRACE_EV_THREAD_RUN, -1, nullptr, 1, id);
    }
    TraceRecordSpecialStackEvent(TRACE_STACK_QVTHREAD_EXIT, "QV_QVThreadExit");
    TraceRecordSpecialStackEvent(TRACE_STACK_QVTHREAD_RESCHED, "QV_QVThreadResched");
    TraceRecordSpecialStackEvent(TRACE_STACK_SCHDPOLL_WAIT, "QV_SchdpollWait");
    TraceRecordSpecialStackEvent(TRACE_STACK_SCHDPOLL_READY, "QV_SchdpollReady");
    TraceRecordSpecialStackEvent(TRACE_STACK_QVTHREAD_READY, "QV_QVThreadReady");
    TraceRecordSpecialStackEvent(TRACE_STACK_UNKNOWN, "?");
}

QV_TRACE_API bool QV_TraceStart(uint16_t startValue)
{
    Trace& trace = TraceState();
    // One start at a time; `on` before `stopping`: a stop sets `stopping` before it clears `on`.
    if (std::atomic_ref<bool>(trace.starting).exchange(true)) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_ALREADY_STARTED, "trace is already start");
        return false;
    }
    bool started = false;
    if (TraceLoad(trace.on) != 0 || TraceLoad(trace.stopping)) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_ALREADY_STARTED, "trace is already start");
    } else {
        TraceListInit(&trace.fullBufHead);
        TraceListInit(&trace.freeBufHead);
        started = TraceLoad(trace.lockInited) || CreateLocks(trace);
    }
    if (started) {
        trace.startTicks = QV_CurrentCPUTicks();
        trace.startNanos = QV_CurrentNanotimeGet();
        trace.headerWritten = false;
        trace.footerWritten = false;
        std::atomic_ref<uint64_t>(trace.stringId).exchange(1);
        std::atomic_ref<uint64_t>(trace.stackId).exchange(7);
        // Once true for the process, never false again: a stop always fences for the writers
        // that marked their processor.
        TraceStore(trace.fenced, Quorvel::Scheduler::ProcessFenceAvailable());
        TraceStore(trace.on, startValue);
    }
    TraceStore(trace.starting, false);
    if (started) {
        TraceRecordStartEvent();
    }
    return started;
}

QV_TRACE_API bool TraceBufExistBeforeStop(void)
{
    bool found = false;
    pthread_mutex_lock(&QV_GScheduleManager.scheduleListMutex);
    for (QV_Schedule* schedule = QV_GScheduleManager.scheduleHead; schedule != nullptr && !found;
         schedule = schedule->next) {
        for (uint32_t i = 0; i < schedule->processorNum && !found; ++i) {
            if (schedule->processors[i]->traceBuf != nullptr) {
                QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_BUFFERS_LEFT, "processor-%u traceBuf not nullptr",
                             schedule->processors[i]->id);
                found = true;
            }
        }
    }
    pthread_mutex_unlock(&QV_GScheduleManager.scheduleListMutex);
    return found;
}

QV_TRACE_API bool TraceDeregisterBeforeStop(void)
{
    Trace& trace = TraceState();
    pthread_mutex_lock(&trace.bufLock);
    const bool bufLeft = trace.buf != nullptr;
    pthread_mutex_unlock(&trace.bufLock);
    pthread_mutex_lock(&trace.lock);
    const bool fullLeft = !TraceListEmpty(&trace.fullBufHead);
    pthread_mutex_unlock(&trace.lock);
    const char* left = bufLeft ? "trace->buf not nullptr" : fullLeft ? "trace->fullBufHead not empty" : nullptr;
    if (left != nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_BUFFERS_LEFT, "%s", left);
        return false;
    }
    while (TraceBuf* buf = TraceListPopTail(&trace.freeBufHead)) {
        free(buf);
    }
    // Unplugged before a new start can pass.
    SetHooks(false);
    TraceStore(trace.handedOver, false);
    TraceStore(trace.stopping, false);
    return true;
}

QV_TRACE_API bool QV_TraceStop(void)
{
    Trace& trace = TraceState();
    if (TraceLoad(trace.on) == 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_ALREADY_STOPPED, "trace is already stop");
        return false;
    }
    QV_QVThread* self = QV_QVThreadSelf();
    if (self == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_NOT_QVTHREAD, "trace stop is not on a user thread");
        return false;
    }
    QV_Thread* host = nullptr;
    if (TracedSelf(&host) != nullptr) {
        QV_ScheduleTraceEvent(TRACE_EV_THREAD_RESCHED, 1, nullptr, 0);
        QV_ScheduleTraceEvent(TRACE_EV_PROC_STOP, -1, nullptr, 0);
    }
    // `stopping` before `on`: a start that finds `on` clear then finds `stopping` set. Only one
    // stop passes.
    if (std::atomic_ref<bool>(trace.stopping).exchange(true)) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_ALREADY_STOPPED, "trace is already stop");
        return false;
    }
    TraceStore(trace.on, static_cast<uint16_t>(0));
    trace.stopTicks = QV_CurrentCPUTicks();
    trace.stopNanos = QV_CurrentNanotimeGet();
    // A processor writer's mark becomes visible here, or it sees `stopping`.
    if (TraceLoad(trace.fenced) && !Quorvel::Scheduler::ProcessFence()) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_FENCE, "trace stop: process fence failed");
    }
    while (WritersInside()) {
        sched_yield();
    }
    // bufLock is never taken inside `lock` (a writer of the global buffer takes `lock` inside
    // bufLock to flush): the global buffer is taken first, and queued after the processors'.
    pthread_mutex_lock(&trace.bufLock);
    TraceBuf* global = trace.buf;
    trace.buf = nullptr;
    pthread_mutex_unlock(&trace.bufLock);
    pthread_mutex_lock(&trace.lock);
    QueueProcessorBuffers();
    QV_TraceFullQueue(&global);
    trace.stopper = self;
    // The reader ends the stream on this, not on `stopping`: that is set before the wait for
    // writers, and a footer sent then would precede these buffers and find no stopper to wake.
    TraceStore(trace.handedOver, true);
    if (QV_QVThread* reader = TraceLoad(trace.reader)) {
        TraceStore(trace.reader, static_cast<QV_QVThread*>(nullptr));
        QV_QVThreadReady(reader);
    }
    // `lock` is released once the stopper is parked; the reader wakes it after the footer.
    QV_QVThreadPark(QV_TraceParkUnlock, TRACE_EV_BLOCK_TRACE_READER, nullptr);
    if (TraceBufExistBeforeStop()) {
        return false;
    }
    return TraceDeregisterBeforeStop();
}
