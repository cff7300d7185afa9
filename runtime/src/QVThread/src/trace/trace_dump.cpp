// The reader side: header and footer chunks, the dump loop step and the reader hand-over.
#include "edgeguard/edgeguard.h"
#include "runtime/src/QVThread/src/trace/trace_state.h"

namespace {

// Feeds the trace to one reader, one chunk per QV_TraceDump call: first the header, then the full
// buffers in queue order, then the footer, then null. With nothing to read, the reader parks until
// QV_TraceReaderGet hands it to a waker or the stop readies it. The chunk last returned stays in
// readerBuf and is recycled by the next call, so the caller must be done with it by then. `lock`
// guards these steps and is released on every way out.
constexpr char HEADER_TEXT[] = "Quorvel trace";
constexpr int32_t HEADER_SIZE = 32;

// Ticks per second over the traced interval; 0 (unknown) when the interval is empty or the
// quotient does not fit 64 bits.
uint64_t TickRate(const Trace& trace)
{
    // For example, 3000000 ticks in 1000000 ns give 3000000000 ticks per second.
    uint64_t ticks = trace.stopTicks - trace.startTicks;
    uint64_t nanos = trace.stopNanos - trace.startNanos;
    if (nanos == 0) {
        return 0;
    }
    double rate = static_cast<double>(ticks) * 1000000000.0 / static_cast<double>(nanos);
    // The bound is 2 to the power 64; converting a double that large to uint64_t would be
    // undefined.
    return rate < 18446744073709551616.0 ? static_cast<uint64_t>(rate) : 0;
}

// The header's or the footer's chunk, its flag set: a fresh reader buffer with no batch header;
// null (logged, `lock` released) when none.
TraceBuf* FreshReaderBuf(Trace& trace, bool& written, int32_t* length)
{
    written = true;
    // readerBuf is null here, since QV_TraceDump recycled it first; otherwise the flush would
    // queue the old chunk for reading again.
    QV_TraceFlush(&trace.readerBuf, 0, false);
    if (trace.readerBuf == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_FLUSH, "TraceFlush Failed");
        pthread_mutex_unlock(&trace.lock);
        *length = 0;
    }
    return trace.readerBuf;
}

const void* HandOut(Trace& trace, TraceBuf* chunk, int32_t* length)
{
    // The chunk is on neither list and belongs to the reader, so its length can be read after the
    // unlock.
    pthread_mutex_unlock(&trace.lock);
    *length = chunk->len;
    return chunk->data;
}

bool ReaderAvailable(Trace& trace)
{
    // A reader is worth waking only if it is parked and has a chunk or the end of the stream to
    // fetch.
    return TraceLoad(trace.reader) != nullptr && (!TraceListEmpty(&trace.fullBufHead) || TraceLoad(trace.handedOver));
}

} // namespace

QV_TRACE_API const void* TraceDumpHeader(int32_t* length)
{
    Trace& trace = TraceState();
    TraceBuf* chunk = FreshReaderBuf(trace, trace.headerWritten, length);
    if (chunk == nullptr) {
        return nullptr;
    }
    // Buffers come from malloc or from earlier use, so the header is zeroed first: 13 bytes of
    // text, then 19 zero bytes.
    memset_s(chunk->data, TRACE_BUF_DATA_SIZE, 0, HEADER_SIZE);
    memcpy_s(chunk->data, TRACE_BUF_DATA_SIZE, HEADER_TEXT, sizeof(HEADER_TEXT) - 1);
    chunk->len = HEADER_SIZE;
    return HandOut(trace, chunk, length);
}

QV_TRACE_API const void* TraceDumpFooter(int32_t* length)
{
    Trace& trace = TraceState();
    TraceBuf* chunk = FreshReaderBuf(trace, trace.footerWritten, length);
    if (chunk == nullptr) {
        return nullptr;
    }
    uint8_t* out = chunk->data;
    *out++ = TRACE_EV_FREQUENCY;
    *out++ = 0;
    // A rate of 3000000000 takes 5 bytes, which makes the footer 7 bytes long.
    out = TracePutLeb128(out, TickRate(trace));
    chunk->len = static_cast<int32_t>(out - chunk->data);
    return HandOut(trace, chunk, length);
}

QV_TRACE_API const void* QV_TraceDump(int32_t* length)
{
    int32_t ignored = 0;
    if (length == nullptr) {
        length = &ignored;
    }
    *length = 0;
    Trace& trace = TraceState();
    // Until a first start has created the locks, there is no mutex to take.
    if (!TraceLoad(trace.lockInited)) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_ALREADY_STOPPED, "trace is already stop");
        return nullptr;
    }
    pthread_mutex_lock(&trace.lock);
    if (TraceLoad(trace.reader) != nullptr) {
        pthread_mutex_unlock(&trace.lock);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_SECOND_READER,
                     "ReadTrace called from multiple goroutines simultaneously");
        return nullptr;
    }
    if (trace.readerBuf != nullptr) {
        TraceListPushHead(&trace.freeBufHead, trace.readerBuf);
        trace.readerBuf = nullptr;
    }
    if (!trace.headerWritten) {
        return TraceDumpHeader(length);
    }
    // The end of the stream waits for the stop's hand-over, not for `stopping`.
    if (TraceListEmpty(&trace.fullBufHead) && !TraceLoad(trace.handedOver)) {
        QV_QVThread* self = QV_QVThreadSelf();
        if (self == nullptr) {
            pthread_mutex_unlock(&trace.lock);
            QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_NOT_QVTHREAD, "trace reader is not a user thread");
            return nullptr;
        }
        // Set under `lock`, which is released only by the park callback, so a waker that takes
        // `lock` cannot ready this thread before it is parked.
        TraceStore(trace.reader, self);
        QV_QVThreadPark(QV_TraceParkUnlock, TRACE_EV_BLOCK_TRACE_READER, nullptr);
        pthread_mutex_lock(&trace.lock);
        // Woken other than through the hand-over: the reader is no longer parked here.
        if (TraceLoad(trace.reader) == self) {
            TraceStore(trace.reader, static_cast<QV_QVThread*>(nullptr));
        }
    }
    // Full buffers go out even after the hand-over, so the footer follows the last of them.
    if (TraceBuf* chunk = TraceListPopTail(&trace.fullBufHead)) {
        trace.readerBuf = chunk;
        return HandOut(trace, chunk, length);
    }
    if (TraceLoad(trace.handedOver)) {
        if (!trace.footerWritten) {
            return TraceDumpFooter(length);
        }
        // Reached on the call after the footer. The footer's buffer went back to the free list at
        // the top of this call, so the woken stopper frees it with the others.
        if (trace.stopper != nullptr) {
            QV_QVThreadReady(trace.stopper);
            trace.stopper = nullptr;
        } else {
            QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_NO_STOPPER, "TraceStop exception");
        }
        pthread_mutex_unlock(&trace.lock);
        return nullptr;
    }
    pthread_mutex_unlock(&trace.lock);
    QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_SPURIOUS_WAKEUP, "runtime: spurious wakeup of trace reader");
    return nullptr;
}

QV_TRACE_API bool QV_TraceReaderAvailable(void)
{
    return ReaderAvailable(TraceState());
}

QV_TRACE_API QV_QVThread* QV_TraceReaderGet(void)
{
    Trace& trace = TraceState();
    if (!ReaderAvailable(trace)) {
        return nullptr;
    }
    pthread_mutex_lock(&trace.lock);
    QV_QVThread* reader = nullptr;
    // Tested again under `lock`, because another caller or the stop may have taken the reader
    // since the first test. Clearing the field hands it to one waker only.
    if (ReaderAvailable(trace)) {
        reader = TraceLoad(trace.reader);
        TraceStore(trace.reader, static_cast<QV_QVThread*>(nullptr));
    }
    pthread_mutex_unlock(&trace.lock);
    return reader;
}

QV_TRACE_API int QV_TraceParkUnlock(void*, QV_QVThread*)
{
    pthread_mutex_unlock(&TraceState().lock);
    return 0;
}
