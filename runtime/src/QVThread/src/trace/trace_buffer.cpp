// Buffer primitives and the steps every writer shares: entry, buffer choice, room and flush.
#include <cstdlib>

#include "runtime/src/QVThread/src/basetime.h"
#include "runtime/src/QVThread/src/trace/trace_state.h"

namespace {

// The processor held by the calling OS thread's user thread, or null.
QV_Processor* CurrentProcessor()
{
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    QV_QVThread* self = tls != nullptr ? tls->qvthread : nullptr;
    QV_Thread* host = self != nullptr ? self->thread.load(std::memory_order_relaxed) : nullptr;
    return host != nullptr ? host->processor.load(std::memory_order_relaxed) : nullptr;
}

}  // namespace

// `stopping` is set (sequentially consistent) before the stopper reads `writers`, and a writer
// raises `writers` before it reads `stopping`: one of the two always sees the other.
bool TraceEnterWriter()
{
    Trace& trace = TraceState();
    if (!TraceLoad(trace.stopping, std::memory_order_relaxed)) {
        std::atomic_ref<int32_t>(trace.writers).fetch_add(1);
        if (!TraceLoad(trace.stopping)) {
            return true;
        }
        std::atomic_ref<int32_t>(trace.writers).fetch_sub(1, std::memory_order_release);
    }
    QV_SCHED_LOG(LOG_LEVEL_INFO, TRACE_ERR_CLOSING, "The trace is being closed.");
    return false;
}

void TraceLeaveWriter()
{
    std::atomic_ref<int32_t>(TraceState().writers).fetch_sub(1, std::memory_order_release);
}

TraceBuf** TraceChooseBuffer(int32_t* procId)
{
    if (QV_Processor* processor = CurrentProcessor()) {
        *procId = static_cast<int32_t>(processor->id);
        return &processor->traceBuf;
    }
    Trace& trace = TraceState();
    pthread_mutex_lock(&trace.bufLock);
    *procId = 0;
    return &trace.buf;
}

void TraceReleaseBuffer(int32_t procId)
{
    if (procId == 0) {
        pthread_mutex_unlock(&TraceState().bufLock);
    }
}

uint64_t TraceTimeDelta(TraceBuf* buf)
{
    uint64_t now = QV_CurrentCPUTicks();
    if (now > buf->lastTicks) {
        uint64_t delta = now - buf->lastTicks;
        buf->lastTicks = now;
        return delta;
    }
    buf->lastTicks += 1;
    return 1;
}

// A primitive that finds no room writes nothing.
QV_TRACE_API void QV_TraceByte(TraceBuf* buf, uint8_t byte)
{
    if (buf != nullptr && buf->len < TRACE_BUF_DATA_SIZE) {
        buf->data[buf->len++] = byte;
    }
}

QV_TRACE_API void QV_TraceUint64(TraceBuf* buf, uint64_t value)
{
    if (buf != nullptr && TraceFree(buf) >= TraceLeb128Size(value)) {
        buf->len = static_cast<int32_t>(TracePutLeb128(buf->data + buf->len, value) - buf->data);
    }
}

QV_TRACE_API TraceBuf** QV_TraceBufAquire(int32_t* procId)
{
    int32_t chosen = 0;
    TraceBuf** slot = TraceChooseBuffer(&chosen);
    if (procId != nullptr) {
        *procId = chosen;
    }
    return slot;
}

QV_TRACE_API void QV_TraceBufRelease(void)
{
    TraceReleaseBuffer(CurrentProcessor() != nullptr ? 1 : 0);
}

QV_TRACE_API void QV_TraceFullQueue(TraceBuf** slot)
{
    if (*slot != nullptr) {
        TraceListPushHead(&TraceState().fullBufHead, *slot);
        *slot = nullptr;
    }
}

QV_TRACE_API void QV_TraceFlush(TraceBuf** slot, uint32_t procId, bool writeBatch)
{
    Trace& trace = TraceState();
    pthread_mutex_lock(&trace.lock);
    QV_TraceFullQueue(slot);
    TraceBuf* buf = TraceListPopTail(&trace.freeBufHead);
    if (buf == nullptr) {
        buf = static_cast<TraceBuf*>(malloc(TRACE_BUF_BLOCK_SIZE));
        if (buf == nullptr) {
            QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_MALLOC, "malloc failed");
            pthread_mutex_unlock(&trace.lock);
            return;
        }
    }
    buf->link = TraceBufLink{nullptr, nullptr};
    buf->len = 0;
    buf->lastTicks = QV_CurrentCPUTicks();
    if (writeBatch) {
        uint8_t* out = buf->data;
        *out++ = TRACE_EV_BATCH;
        *out++ = 1;
        out = TracePutLeb128(out, procId);
        out = TracePutLeb128(out, buf->lastTicks);
        buf->len = static_cast<int32_t>(out - buf->data);
    }
    *slot = buf;
    pthread_mutex_unlock(&trace.lock);
}

QV_TRACE_API bool TraceCheckEvSizeAndFlush(TraceBuf** slot, int32_t procId, uint32_t size, bool writeBatch)
{
    if (*slot != nullptr && TraceFree(*slot) >= size) {
        return true;
    }
    QV_TraceFlush(slot, static_cast<uint32_t>(procId), writeBatch);
    if (*slot != nullptr && TraceFree(*slot) >= size) {
        return true;
    }
    TraceReleaseBuffer(procId);
    QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_FLUSH, "TraceFlush Failed");
    return false;
}

QV_TRACE_API uint64_t TraceGetTimeDiff(TraceBuf** slot)
{
    return *slot != nullptr ? TraceTimeDelta(*slot) : 1;
}

QV_TRACE_API bool TraceDoubleCheckShutdown(void)
{
    return !TraceEnterWriter();
}

QV_TRACE_API uint64_t QV_TraceStackId(void)
{
    return std::atomic_ref<uint64_t>(TraceState().stackId).fetch_add(1);
}
