// Test control of the compiled-code entry-point stand-in: counts, failure injection and scripted
// stack traces. Tests include it; package code never does.
#pragma once

#include <cstdint>

#include "platform/runtime/vcc_entry_points.h"

// Number of pins taken and not yet released.
QV_STANDIN_API int64_t QvStandIn_PinnedRawDataCount();
// The next `count` allocations fail as if memory were exhausted.
QV_STANDIN_API void QvStandIn_FailNextAllocations(int64_t count);
// Bytes handed out by the allocation entry points so far.
QV_STANDIN_API int64_t QvStandIn_AllocatedBytes();

struct QvScriptedFrame {
    const char* className;
    const char* methodName;
    const char* fileName;
    int64_t lineNumber;
};
// While a script is set, QV_VCC_FillInStackTrace returns its frames instead of the real stack;
// frames of a script decode to its texts for the rest of the process. Null/0 clears it.
QV_STANDIN_API void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count);
