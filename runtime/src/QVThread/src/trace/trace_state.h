// The trace state kept in the schedule manager's trace area, with the helpers the trace's files
// share: atomic field access, the buffer lists, LEB128 encoding and the writer steps.
#pragma once

#include <pthread.h>

#include <atomic>

#include "runtime/src/QVThread/src/basetime.h"
#include "runtime/src/QVThread/src/process_fence.h"
#include "runtime/src/QVThread/src/trace/trace.h"

// `writers`, the number of writers inside a buffer, is kept in shards on cache lines of their
// own: a writer on processor p counts in shard p % 8 (the global buffer's in shard 0), so that
// writers on different processors do not share a line. The count is the sum of the shards.
constexpr uint32_t TRACE_WRITER_SHARDS = 8;
struct alignas(64) TraceWriterShard {
    int32_t count;
};

// Plain fields; those read or written outside `lock` go through TraceLoad/TraceStore.
struct Trace {
    uint16_t on; // first: the core reads it atomically before every event
    bool stopping;
    bool lockInited;
    bool headerWritten;
    bool footerWritten;
    bool starting;   // a start is under way: a second one is refused
    bool handedOver; // a stop has queued every buffer and named its stopper: the stream may end
    bool fenced;     // processor writers mark their processor; the stop fences the process
    uint64_t startTicks;
    uint64_t stopTicks;
    uint64_t startNanos;
    uint64_t stopNanos;
    TraceBufLink fullBufHead; // full buffers, newest at the head
    TraceBufLink freeBufHead; // buffers for reuse
    TraceBuf* buf;            // the global buffer (bufLock)
    TraceBuf* readerBuf;      // the chunk the reader holds
    QV_QVThread* reader;      // the parked reader
    QV_QVThread* stopper;     // the parked stopper
    pthread_mutex_t lock;     // lists, readerBuf, reader, stopper, handedOver, header and footer flags
    pthread_mutex_t bufLock;  // buf
    uint64_t stringId;        // next string id
    uint64_t stackId;         // next stack id
    TraceWriterShard writers[TRACE_WRITER_SHARDS]; // writers inside a buffer
};
static_assert(sizeof(Trace) <= QV_SCHEDULE_TRACE_AREA_SIZE);
static_assert(offsetof(Trace, on) == 0);

inline Trace& TraceState()
{
    return *reinterpret_cast<Trace*>(QV_GScheduleManager.traceArea);
}

template <typename T>
inline T TraceLoad(T& field, std::memory_order order = std::memory_order_seq_cst)
{
    return std::atomic_ref<T>(field).load(order);
}

template <typename T>
inline void TraceStore(T& field, T value, std::memory_order order = std::memory_order_seq_cst)
{
    std::atomic_ref<T>(field).store(value, order);
}

// ---- Circular lists with a sentinel. Links change under `lock`; the sentinel's `next` is also
// read without it (the reader test), so links are written atomically.
inline void TraceListInit(TraceBufLink* head)
{
    TraceStore(head->next, head, std::memory_order_relaxed);
    TraceStore(head->prev, head, std::memory_order_relaxed);
}

inline bool TraceListEmpty(TraceBufLink* head)
{
    return TraceLoad(head->next, std::memory_order_acquire) == head;
}

inline void TraceListPushHead(TraceBufLink* head, TraceBuf* buf)
{
    TraceBufLink* first = head->next;
    buf->link.next = first;
    buf->link.prev = head;
    TraceStore(first->prev, &buf->link, std::memory_order_relaxed);
    TraceStore(head->next, &buf->link, std::memory_order_release);
}

// The oldest buffer of the list, unlinked; null when the list is empty.
inline TraceBuf* TraceListPopTail(TraceBufLink* head)
{
    TraceBufLink* last = head->prev;
    if (last == head) {
        return nullptr;
    }
    TraceStore(last->prev->next, head, std::memory_order_release);
    TraceStore(head->prev, last->prev, std::memory_order_relaxed);
    return reinterpret_cast<TraceBuf*>(last);
}

// ---- LEB128 (unsigned): seven bits a byte, least significant first, 0x80 on all but the last.
constexpr uint32_t TRACE_LEB128_MAX = 10;

inline uint32_t TraceLeb128Size(uint64_t value)
{
    uint32_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

inline uint8_t* TracePutLeb128(uint8_t* out, uint64_t value)
{
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

inline uint32_t TraceFree(const TraceBuf* buf)
{
    return static_cast<uint32_t>(TRACE_BUF_DATA_SIZE - buf->len);
}

// ---- Shared steps of the writers, inline: they are the cost of every event.

// The processor held by the calling OS thread's user thread, or null.
[[gnu::always_inline]] inline QV_Processor* TraceCurrentProcessor()
{
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    QV_QVThread* self = tls != nullptr ? tls->qvthread : nullptr;
    QV_Thread* host = self != nullptr ? self->thread.load(std::memory_order_relaxed) : nullptr;
    return host != nullptr ? host->processor.load(std::memory_order_relaxed) : nullptr;
}

// A writer: the processor its thread holds (null: the global buffer) and the shard of `writers`
// it counts in, null when it marks its processor instead.
struct TraceWriter {
    QV_Processor* processor;
    int32_t* count;
};

// The sum of the shards: writers counted inside a buffer (marked processors aside).
inline int32_t TraceWriters()
{
    int32_t sum = 0;
    for (TraceWriterShard& shard : TraceState().writers) {
        sum += TraceLoad(shard.count);
    }
    return sum;
}

// Writer entry: false (the record is dropped, logged at INFO) while a stop is under way or the
// trace is off; otherwise the writer stays inside until TraceLeaveWriter. A stop sets `stopping` (sequentially
// consistent) before it looks for writers, and a writer shows itself before it reads `stopping`:
// one of the two always sees the other. Once shown, a writer also reads `on`, after `stopping`
// (acquire): one that passed the core's test of `on` before a stop and shows itself only after the
// stop has ended and cleared `stopping` finds `on` clear, and writes nothing into a buffer no stop
// will queue.
// - On a processor, with `fenced`: a plain store to the processor's `traceWriter` (only the
//   processor's holder writes it, as it alone writes the processor's buffer) and a compiler
//   barrier; the stop's ProcessFence orders the store and the load for the writer.
// - Otherwise (the global buffer, no process fence, or `counted`): an atomic increment of the
//   shard, processor p % 8 or 0 for the global buffer.
void TraceLogClosing();
inline void TraceLeaveWriter(const TraceWriter& writer);
[[gnu::always_inline]] inline bool TraceEnterWriter(TraceWriter& writer, bool counted = false)
{
    Trace& trace = TraceState();
    writer.processor = TraceCurrentProcessor();
    writer.count = nullptr;
    if (!TraceLoad(trace.stopping, std::memory_order_relaxed)) {
        if (writer.processor != nullptr && !counted && TraceLoad(trace.fenced, std::memory_order_relaxed)) {
            TraceStore(writer.processor->traceWriter, 1u, std::memory_order_relaxed);
            Quorvel::Scheduler::LightFence();
            if (!TraceLoad(trace.stopping, std::memory_order_acquire) &&
                TraceLoad(trace.on, std::memory_order_relaxed) != 0) {
                return true;
            }
        } else {
            uint32_t shard = writer.processor != nullptr ? writer.processor->id % TRACE_WRITER_SHARDS : 0;
            writer.count = &trace.writers[shard].count;
            std::atomic_ref<int32_t>(*writer.count).fetch_add(1);
            if (!TraceLoad(trace.stopping) && TraceLoad(trace.on, std::memory_order_relaxed) != 0) {
                return true;
            }
        }
        TraceLeaveWriter(writer);
    }
    TraceLogClosing();
    return false;
}

[[gnu::always_inline]] inline void TraceLeaveWriter(const TraceWriter& writer)
{
    if (writer.count == nullptr) {
        TraceStore(writer.processor->traceWriter, 0u, std::memory_order_release);
    } else {
        std::atomic_ref<int32_t>(*writer.count).fetch_sub(1, std::memory_order_release);
    }
}

// The writer's buffer slot; *procId 0 with bufLock held for the global buffer.
inline TraceBuf** TraceChooseBuffer(QV_Processor* processor, int32_t* procId)
{
    if (processor != nullptr) {
        *procId = static_cast<int32_t>(processor->id);
        return &processor->traceBuf;
    }
    Trace& trace = TraceState();
    pthread_mutex_lock(&trace.bufLock);
    *procId = 0;
    return &trace.buf;
}

inline void TraceReleaseBuffer(int32_t procId)
{
    if (procId == 0) {
        pthread_mutex_unlock(&TraceState().bufLock);
    }
}

// Room for `size` bytes in the slot's buffer, flushing it when there is none (see
// TraceCheckEvSizeAndFlush, which releases bufLock when it fails).
inline bool TraceMakeRoom(TraceBuf** slot, int32_t procId, uint32_t size)
{
    return (*slot != nullptr && TraceFree(*slot) >= size) || TraceCheckEvSizeAndFlush(slot, procId, size, true);
}

// The tick delta of a new record in `buf` (at least 1).
inline uint64_t TraceTimeDelta(TraceBuf* buf)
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

// Size and encoding of a stack record of `frames` frames (trace_writers.cpp).
struct TraceStackFrames {
    int32_t count;
    const uint32_t* pcs;
    const uint64_t* functionIds;
    const uint64_t* fileIds;
    const uint32_t* lines;
};
uint32_t TraceStackRecordSize(uint64_t stackId, const TraceStackFrames& frames);
// Writes the stack record under the writer steps; false when it was dropped.
bool TraceWriteStackRecord(uint64_t stackId, const TraceStackFrames& frames);
