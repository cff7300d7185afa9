// The compiled-code entry points that package code calls, as this stand-in provides them
// (allocation, field access, pinning, types and dispatch, exceptions, stack traces), and its
// test-control API. No collector: objects live until the process ends. Allocation never returns
// null: when memory cannot be had, the registered raiser is called with kind 0 (it throws);
// without one the process ends with a fatal line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/vcc_records.h"
#include "quorvel/export.h"
#include "runtime/src/entry_points.h"

// ---- Test control (not part of the system's surface) ----
#define QV_STANDIN_API extern "C" QV_DLL_EXPORT

// Number of pins taken and not yet released.
QV_STANDIN_API int64_t QvStandIn_PinnedRawDataCount();
// The next `count` allocations fail as if memory were exhausted.
QV_STANDIN_API void QvStandIn_FailNextAllocations(int64_t count);
// Bytes handed out by the allocation entry points so far.
QV_STANDIN_API int64_t QvStandIn_AllocatedBytes();
// Registers an instance type info built by package code (a C++ template instantiation) under its
// template and type arguments; returns the instance already registered for them, if any, after
// completing it in place from `instance` when the runtime made it and no package described it
// yet. A record registered without a name gets "<template><<arguments>>", as made instances have.
QV_STANDIN_API TypeInfo* QvStandIn_InternTypeInfo(TypeInfo* instance);

struct QvScriptedFrame {
    const char* className;
    const char* methodName;
    const char* fileName;
    int64_t lineNumber;
};
// While a script is set, QV_VCC_FillInStackTrace returns its frames instead of the real stack;
// frames of a script decode to its texts for the rest of the process. Null/0 clears it.
QV_STANDIN_API void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count);
