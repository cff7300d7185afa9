// Buffer primitives and the steps every writer shares: entry, buffer choice, room and flush.
#include <cstdlib>

#include "runtime/src/QVThread/src/trace/trace_state.h"

// Gives the trace writers their buffers, their room checks and their basic encodings. A writer
// picks a slot and asks TraceCheckEvSizeAndFlush for room; when that is short, QV_TraceFlush
// queues the old buffer for the reader and puts a recycled or new one in the slot, taking `lock`
// for the lists.
void TraceLogClosing()
{
    QV_SCHED_LOG(LOG_LEVEL_INFO, TRACE_ERR_CLOSING, "The trace is being closed.");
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
    // The whole encoding must fit, so a number is never cut: 300 needs two bytes, and with one
    // byte free nothing is written.
    if (buf != nullptr && TraceFree(buf) >= TraceLeb128Size(value)) {
        buf->len = static_cast<int32_t>(TracePutLeb128(buf->data + buf->len, value) - buf->data);
    }
}

QV_TRACE_API TraceBuf** QV_TraceBufAquire(int32_t* procId)
{
    int32_t chosen = 0;
    TraceBuf** slot = TraceChooseBuffer(TraceCurrentProcessor(), &chosen);
    if (procId != nullptr) {
        *procId = chosen;
    }
    return slot;
}

QV_TRACE_API void QV_TraceBufRelease(void)
{
    TraceReleaseBuffer(TraceCurrentProcessor() != nullptr ? 1 : 0);
}

// The caller holds `lock`. Pushing at the head and popping at the tail hands chunks to the reader
// in the order they were queued.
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
    // The lock is recursive: the reader already holds it when it asks for a header or footer
    // buffer.
    pthread_mutex_lock(&trace.lock);
    QV_TraceFullQueue(slot);
    TraceBuf* buf = TraceListPopTail(&trace.freeBufHead);
    if (buf == nullptr) {
        buf = static_cast<TraceBuf*>(malloc(TRACE_BUF_BLOCK_SIZE));
        if (buf == nullptr) {
            QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_MALLOC, "malloc failed");
            // The slot stays null, because the old buffer is already queued.
            pthread_mutex_unlock(&trace.lock);
            return;
        }
    }
    buf->link = TraceBufLink{nullptr, nullptr};
    buf->len = 0;
    buf->lastTicks = QV_CurrentCPUTicks();
    if (writeBatch) {
        // At most 17 bytes: 2 fixed, 5 for the id and 10 for the ticks. The same ticks are in
        // lastTicks, the base of the first record's delta.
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
    // On failure the buffer is already released, so the caller must not release it again.
    TraceReleaseBuffer(procId);
    QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_FLUSH, "TraceFlush Failed");
    return false;
}

QV_TRACE_API uint64_t TraceGetTimeDiff(TraceBuf** slot)
{
    return *slot != nullptr ? TraceTimeDelta(*slot) : 1;
}

// A writer that passes stays counted in its processor's shard (never a mark: the next writer on
// the processor would clear it).
QV_TRACE_API bool TraceDoubleCheckShutdown(void)
{
    TraceWriter writer;
    return !TraceEnterWriter(writer, true);
}

QV_TRACE_API uint64_t QV_TraceStackId(void)
{
    // Returns the value before the increment: a start sets the counter to 7, so the first call
    // gives 7 and the next 8.
    return std::atomic_ref<uint64_t>(TraceState().stackId).fetch_add(1);
}
