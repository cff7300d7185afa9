// Walked stacks: the walker's frames become string records for their names and one stack record.
#include <cstdlib>
#include <cstring>

#include "platform/runtime/trace_stack_walker.h"
#include "runtime/src/QVThread/src/trace/trace_state.h"

namespace {

// Turns a user thread's walked call stack into trace records. TraceRecordStackEvent has the walker
// fill fixed arrays of pcs, names and lines, TraceGetStrIdFromNameArr writes string records for
// the names and collects their ids, and one stack record is then written with those ids. The names
// are heap strings that must be freed here once the walker returns, whether or not a record gets
// written.
constexpr const char* RUNTIME_FILE = "libquorvel-runtime.so"; // string 1 of every trace

void FreeNames(char** functionNames, char** fileNames, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        free(functionNames[i]);
        free(fileNames[i]);
        functionNames[i] = nullptr;
        fileNames[i] = nullptr;
    }
}

} // namespace

QV_TRACE_API bool TraceGetStrIdFromNameArr(char** functionNames, char** fileNames, int32_t frameCount, int32_t depth,
                                           uint64_t* functionIds, uint64_t* fileIds)
{
    bool ok = true;
    for (int32_t i = 0; i < frameCount; ++i) {
        // After a zero id, or past the wanted depth, no more strings are recorded, yet the loop
        // runs on so that each frame's names are still freed.
        if (ok && i < depth) {
            functionIds[i] = TraceRecordStringEvent(functionNames[i]);
            bool runtimeFrame = fileNames[i] != nullptr && strcmp(fileNames[i], RUNTIME_FILE) == 0;
            fileIds[i] = runtimeFrame ? 1 : TraceRecordStringEvent(fileNames[i]);
            if (functionIds[i] == 0 || fileIds[i] == 0) {
                QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_STACK, "string id is 0");
                ok = false;
            }
        }
        FreeNames(functionNames + i, fileNames + i, 1);
    }
    return ok;
}

QV_TRACE_API bool TraceRecordStackEvent(uint64_t stackId, int32_t depth, QV_QVThread* thread)
{
    uint32_t pcs[16] = {};
    char* functionNames[QV_STACK_INFO_MAX_FRAMES] = {};
    char* fileNames[QV_STACK_INFO_MAX_FRAMES] = {};
    uint32_t lines[QV_STACK_INFO_MAX_FRAMES] = {};
    int32_t n = depth >= 1
        ? QV_VCC_InitQVthreadStackInfo(QV_STACK_INFO_REQUEST, thread, pcs, functionNames, fileNames, lines)
        : 0;
    if (n < 1 || n > QV_STACK_INFO_MAX_FRAMES) {
        // Whatever names the walker wrote are freed all the same.
        FreeNames(functionNames, fileNames, QV_STACK_INFO_MAX_FRAMES);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, TRACE_ERR_STACK, "get QVThread StackTrace failed");
        return false;
    }
    uint64_t functionIds[QV_STACK_INFO_MAX_FRAMES] = {};
    uint64_t fileIds[QV_STACK_INFO_MAX_FRAMES] = {};
    if (!TraceGetStrIdFromNameArr(functionNames, fileNames, n, depth, functionIds, fileIds)) {
        return false;
    }
    // The walker may return more frames than were asked for: 5 walked with a depth of 3 writes 3,
    // the only ones whose ids were filled in.
    int32_t frames = n < depth ? n : depth;
    return TraceWriteStackRecord(stackId, TraceStackFrames{frames, pcs, functionIds, fileIds, lines});
}
