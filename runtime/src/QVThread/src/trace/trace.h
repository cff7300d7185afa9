// libquorvel-trace: the scheduler's trace plug-in. Events go into 64 KiB buffers, one per
// processor written without a lock and one global buffer under a lock; full buffers queue for one
// reader user thread, which receives the stream chunk by chunk: a 32-byte header, one chunk per
// buffer (a batch header and its records, every number unsigned LEB128), and a footer with the
// tick rate. Every name here is exported; the runtime's names resolve from the loading process.
// The contract and its decisions: docs/trace.md.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/scheduler/scheduler.h"

#define QV_TRACE_API extern "C" QV_DLL_EXPORT

constexpr size_t TRACE_BUF_BLOCK_SIZE = 65536;
constexpr int32_t TRACE_BUF_DATA_SIZE = 0xFFE0; // 65504 data bytes after the buffer's header

// Links of the circular buffer lists; a list's sentinel is a bare link.
struct TraceBufLink {
    TraceBufLink* next;
    TraceBufLink* prev;
};

struct TraceBuf {
    TraceBufLink link;  // next, prev
    uint64_t lastTicks; // timestamp of the last record
    int32_t len;        // bytes used in data
    alignas(8) uint8_t data[TRACE_BUF_DATA_SIZE];
};
static_assert(sizeof(TraceBuf) == TRACE_BUF_BLOCK_SIZE);
static_assert(offsetof(TraceBuf, data) == TRACE_BUF_BLOCK_SIZE - TRACE_BUF_DATA_SIZE);

// Error codes (module 0x15).
enum : uint32_t {
    TRACE_ERR_ALREADY_STARTED = 0x10150000,
    TRACE_ERR_BUFFERS_LEFT = 0x10150001,
    TRACE_ERR_FLUSH = 0x10150002,
    TRACE_ERR_CLOSING = 0x10150003, // INFO: the record is dropped
    TRACE_ERR_MALLOC = 0x10150004,
    TRACE_ERR_SPURIOUS_WAKEUP = 0x10150005,
    TRACE_ERR_SECOND_READER = 0x10150006,
    TRACE_ERR_NO_STOPPER = 0x10150007,
    TRACE_ERR_ALREADY_STOPPED = 0x10150008,
    TRACE_ERR_STRING = 0x10150009,
    TRACE_ERR_STACK = 0x1015000a,
    TRACE_ERR_EVENT_ARGS = 0x1015000b,   // an argument count the count byte cannot hold
    TRACE_ERR_NOT_QVTHREAD = 0x1015000c, // stop or dump outside a user thread
    TRACE_ERR_FENCE = 0x1015000d,        // the stop's process fence failed
};

// Size bounds of the records.
constexpr uint32_t TRACE_EVENT_MIN_BOUND = 90;  // free bytes an event needs at least
constexpr int32_t TRACE_EVENT_MAX_VALUES = 255; // arguments and the stack id, in the count byte
constexpr int32_t TRACE_STACK_MAX_DEPTH = 15;
// The longest string an empty buffer holds whatever its batch header and the record's id: 65504
// less the largest batch header (2 + 5 + 10) and string header (1 + 10 + 3).
constexpr size_t TRACE_STRING_MAX = TRACE_BUF_DATA_SIZE - 17 - 14;

// Buffer primitives.
QV_TRACE_API void QV_TraceByte(TraceBuf* buf, uint8_t byte);
QV_TRACE_API void QV_TraceUint64(TraceBuf* buf, uint64_t value);
QV_TRACE_API TraceBuf** QV_TraceBufAquire(int32_t* procId);
QV_TRACE_API void QV_TraceBufRelease(void);
QV_TRACE_API void QV_TraceFlush(TraceBuf** slot, uint32_t procId, bool writeBatch);
QV_TRACE_API bool TraceCheckEvSizeAndFlush(TraceBuf** slot, int32_t procId, uint32_t size, bool writeBatch);
QV_TRACE_API uint64_t TraceGetTimeDiff(TraceBuf** slot);
QV_TRACE_API bool TraceDoubleCheckShutdown(void);
QV_TRACE_API void QV_TraceFullQueue(TraceBuf** slot);
QV_TRACE_API uint64_t QV_TraceStackId(void);

// Writers.
QV_TRACE_API void TraceRecordEvent(int32_t event, int32_t stackDepth, QV_QVThread* thread, int32_t argCount,
                                   va_list args);
QV_TRACE_API bool TraceRecordStackEvent(uint64_t stackId, int32_t depth, QV_QVThread* thread);
QV_TRACE_API bool TraceGetStrIdFromNameArr(char** functionNames, char** fileNames, int32_t frameCount, int32_t depth,
                                           uint64_t* functionIds, uint64_t* fileIds);
QV_TRACE_API uint64_t TraceRecordStringEvent(const char* text);
QV_TRACE_API bool TraceRecordSpecialStackEvent(uint64_t stackId, const char* functionName);
// The first and last chunks of the reader; called with `lock` held, both release it.
QV_TRACE_API const void* TraceDumpHeader(int32_t* length);
QV_TRACE_API const void* TraceDumpFooter(int32_t* length);

// Registration, start, stop and the reader.
QV_TRACE_API void QV_TraceRegister(void);
QV_TRACE_API void QV_TraceDeregister(void);
QV_TRACE_API bool QV_TraceStart(uint16_t startValue);
QV_TRACE_API bool QV_TraceStop(void);
QV_TRACE_API const void* QV_TraceDump(int32_t* length);
QV_TRACE_API bool QV_TraceReaderAvailable(void);
QV_TRACE_API QV_QVThread* QV_TraceReaderGet(void);
// The park callback of the reader and the stopper: releases `lock`, keeps the thread parked.
QV_TRACE_API int QV_TraceParkUnlock(void* arg, QV_QVThread* thread);
QV_TRACE_API void TraceRecordStartEvent(void);
QV_TRACE_API bool TraceBufExistBeforeStop(void);
QV_TRACE_API bool TraceDeregisterBeforeStop(void);
