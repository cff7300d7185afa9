// The record writers: events, strings and stack records (the fixed stacks among them).
#include <cstring>

#include "edgeguard/edgeguard.h"
#include "runtime/src/QVThread/src/trace/trace_state.h"

namespace {

// id byte, count byte, a delta and a stack id of at most 10 bytes each, 10 bytes an argument.
uint32_t EventBound(int32_t argCount)
{
    // With 3 arguments this is 22 + 30 = 52 bytes. The stack id's 10 bytes are counted even when
    // no stack is taken, so the bound holds either way.
    uint32_t bound = 22 + 10 * static_cast<uint32_t>(argCount);
    return bound < TRACE_EVENT_MIN_BOUND ? TRACE_EVENT_MIN_BOUND : bound;
}

} // namespace

// Encodes the record straight at the end of the chosen buffer and stores the new length last. The
// record is dropped when the writer is refused or no room can be made. The arguments are read from
// `args` as 64-bit values, so the caller must pass each one that wide.
QV_TRACE_API void TraceRecordEvent(int32_t event, int32_t stackDepth, QV_QVThread* thread, int32_t argCount,
                                   va_list args)
{
    // A depth outside 1..15 records no stack, as -1 does.
    const bool withStack = stackDepth >= 1 && stackDepth <= TRACE_STACK_MAX_DEPTH;
    if (argCount < 0 || argCount + (withStack ? 1 : 0) > TRACE_EVENT_MAX_VALUES) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_EVENT_ARGS, "event 0x%x argument count %d out of range", event,
                     argCount);
        return;
    }
    TraceWriter writer;
    if (!TraceEnterWriter(writer)) {
        return;
    }
    int32_t procId = 0;
    TraceBuf** slot = TraceChooseBuffer(writer.processor, &procId);
    // A failed TraceMakeRoom has already released bufLock, so only the writer is left here;
    // TraceReleaseBuffer as well would unlock that mutex twice.
    if (!TraceMakeRoom(slot, procId, EventBound(argCount))) {
        TraceLeaveWriter(writer);
        return;
    }
    TraceBuf* buf = *slot;
    uint8_t* out = buf->data + buf->len;
    out[0] = static_cast<uint8_t>(event);
    out[1] = static_cast<uint8_t>(argCount + (withStack ? 1 : 0));
    out = TracePutLeb128(out + 2, TraceTimeDelta(buf));
    for (int32_t i = 0; i < argCount; ++i) {
        out = TracePutLeb128(out, va_arg(args, uint64_t));
    }
    uint64_t stackId = 0;
    if (withStack) {
        stackId = QV_TraceStackId();
        out = TracePutLeb128(out, stackId);
    }
    buf->len = static_cast<int32_t>(out - buf->data);
    TraceReleaseBuffer(procId);
    TraceLeaveWriter(writer);
    // The stack goes out only after this writer has left, because its strings and its stack record
    // each enter as writers of their own. With bufLock still held, a thread using the global
    // buffer would lock it a second time.
    if (withStack && !TraceRecordStackEvent(stackId, stackDepth, thread)) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_STACK, "get QVThread StackTrace id failed");
    }
}

// Each call writes a new record under a new id; equal texts are not merged. A result of 0 means
// that nothing was written, and callers must not put it in a stack record.
QV_TRACE_API uint64_t TraceRecordStringEvent(const char* text)
{
    size_t length = text != nullptr ? strlen(text) : 0;
    if (text == nullptr || length > TRACE_STRING_MAX) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_STRING, "the string is not meeting requirements in string event");
        return 0;
    }
    TraceWriter writer;
    if (!TraceEnterWriter(writer)) {
        return 0;
    }
    int32_t procId = 0;
    TraceBuf** slot = TraceChooseBuffer(writer.processor, &procId);
    // The id is taken after the room is made: its size is reckoned at the largest.
    uint32_t size = 1 + TRACE_LEB128_MAX + TraceLeb128Size(length) + static_cast<uint32_t>(length);
    // A 5-byte text reserves 1 + 10 + 1 + 5 = 17 bytes; with a one-byte id, 8 of them are used.
    if (!TraceMakeRoom(slot, procId, size)) {
        TraceLeaveWriter(writer);
        return 0;
    }
    TraceBuf* buf = *slot;
    uint8_t* out = buf->data + buf->len;
    *out++ = TRACE_EV_STRING;
    // Atomic because writers on different processors share this counter without a common lock.
    uint64_t id = std::atomic_ref<uint64_t>(TraceState().stringId).fetch_add(1);
    out = TracePutLeb128(out, id);
    out = TracePutLeb128(out, length);
    memcpy_s(out, static_cast<size_t>(buf->data + TRACE_BUF_DATA_SIZE - out), text, length);
    buf->len = static_cast<int32_t>(out + length - buf->data);
    TraceReleaseBuffer(procId);
    TraceLeaveWriter(writer);
    return id;
}

uint32_t TraceStackRecordSize(uint64_t stackId, const TraceStackFrames& frames)
{
    uint32_t size = 3 + TraceLeb128Size(stackId);
    for (int32_t i = 0; i < frames.count; ++i) {
        size += TraceLeb128Size(frames.pcs[i]) + TraceLeb128Size(frames.functionIds[i]) +
            TraceLeb128Size(frames.fileIds[i]) + TraceLeb128Size(frames.lines[i]);
    }
    return size;
}

bool TraceWriteStackRecord(uint64_t stackId, const TraceStackFrames& frames)
{
    TraceWriter writer;
    if (!TraceEnterWriter(writer)) {
        return false;
    }
    int32_t procId = 0;
    TraceBuf** slot = TraceChooseBuffer(writer.processor, &procId);
    if (!TraceMakeRoom(slot, procId, TraceStackRecordSize(stackId, frames))) {
        TraceLeaveWriter(writer);
        return false;
    }
    TraceBuf* buf = *slot;
    uint8_t* out = buf->data + buf->len;
    out[0] = TRACE_EV_STACK;
    // Two frames give 9. The result must fit in one byte, which holds up to 63 frames (253).
    out[1] = static_cast<uint8_t>(4 * frames.count + 1);
    out = TracePutLeb128(out + 2, stackId);
    *out++ = static_cast<uint8_t>(frames.count);
    for (int32_t i = 0; i < frames.count; ++i) {
        out = TracePutLeb128(out, frames.pcs[i]);
        out = TracePutLeb128(out, frames.functionIds[i]);
        out = TracePutLeb128(out, frames.fileIds[i]);
        out = TracePutLeb128(out, frames.lines[i]);
    }
    buf->len = static_cast<int32_t>(out - buf->data);
    TraceReleaseBuffer(procId);
    TraceLeaveWriter(writer);
    return true;
}

// Records a one-frame stack without walking one: pc and line are 0, and file id 1 is the one
// trace_stack.cpp uses for the runtime library. The name is recorded first because the frame needs
// its id.
QV_TRACE_API bool TraceRecordSpecialStackEvent(uint64_t stackId, const char* functionName)
{
    uint64_t nameId = TraceRecordStringEvent(functionName);
    if (nameId == 0) {
        return false; // no stack record naming a string that was not written
    }
    const uint32_t pc = 0;
    const uint64_t fileId = 1;
    const uint32_t line = 0;
    return TraceWriteStackRecord(stackId, TraceStackFrames{1, &pc, &nameId, &fileId, &line});
}
