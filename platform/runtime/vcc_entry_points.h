// The compiled-code entry points that package code calls (allocation, field access, pinning,
// types and dispatch, exceptions, stack traces), with C linkage, and the stand-in's test-control
// API. No collector: objects live until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/vcc_records.h"
#include "quorvel/export.h"

#define QV_VCC_API extern "C" QV_DLL_EXPORT

// The declarations of every entry point (runtime/src/entry_points.h). What this stand-in adds
// to them: allocation is zero-filled and never returns null (when memory cannot be had, the
// registered raiser is called with kind 0, which throws; without one the process ends with a
// fatal message); field accesses are plain (no collector); QV_VCC_ArrayCopyGeneric treats a
// count above the destination size as fatal; QV_VCC_AcquireRawData sets *isCopy to false.
#include "runtime/src/entry_points.h"

// ---- Test control (not part of the system's surface) ----

// Number of pins taken and not yet released.
QV_VCC_API int64_t QvStandIn_PinnedRawDataCount();
// The next `count` allocations fail as if memory were exhausted.
QV_VCC_API void QvStandIn_FailNextAllocations(int64_t count);
// Bytes handed out by the allocation entry points so far.
QV_VCC_API int64_t QvStandIn_AllocatedBytes();
// Registers an instance type info built by package code (a C++ template instantiation) under its
// template and type arguments; returns the instance already registered for them, if any.
QV_VCC_API TypeInfo* QvStandIn_InternTypeInfo(TypeInfo* instance);

struct QvScriptedFrame {
    const char* className;
    const char* methodName;
    const char* fileName;
    int64_t lineNumber;
};
// While a script is set, QV_VCC_FillInStackTrace returns its frames instead of the real stack;
// frames of a script decode to its texts for the rest of the process. Null/0 clears it.
QV_VCC_API void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count);
