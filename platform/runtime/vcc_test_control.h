// Test control of the compiled-code entry-point stand-in: counts, failure injection and scripted
// stack traces. Tests include it; package code never does.
#pragma once

#include <cstdint>

#include "platform/runtime/vcc_entry_points.h"

// Number of pins taken and not yet released.
QV_STANDIN_API int64_t QvStandIn_PinnedRawDataCount();
// The next `count` allocations fail as if memory were exhausted.
QV_STANDIN_API void QvStandIn_FailNextAllocations(int64_t count);
// Bytes the process heap has handed out so far.
QV_STANDIN_API int64_t QvStandIn_AllocatedBytes();

// The collector stand-in's mark-only pass: requests one for a GCReason (0 user ... 7 force; true
// when it ran), registers root slots, and gives the figures of the last pass.
struct QvGCPassFigures {
    uint64_t reachedObjects;
    uint64_t reachedBytes;
    uint64_t badReferences;      // references that lead to no object
    uint64_t unlistedReferences; // words outside a GC bitmap that lead to heap objects
    uint64_t staticObjects;      // reached objects outside the heap (literals)
};
QV_STANDIN_API bool QvStandIn_RequestGC(int32_t reason);
QV_STANDIN_API void QvStandIn_AddGCRoot(void** slot);
QV_STANDIN_API void QvStandIn_RemoveGCRoot(void** slot);
// Type infos outside loaded images that objects may be headed by (a test program's own classes);
// the stack-trace decoder names the frames of their classes as it names package classes.
QV_STANDIN_API void QvStandIn_AddGCKnownTypeInfo(const TypeInfo* typeInfo);
QV_STANDIN_API void QvStandIn_RemoveGCKnownTypeInfo(const TypeInfo* typeInfo);
QV_STANDIN_API QvGCPassFigures QvStandIn_LastGCPass();

struct QvScriptedFrame {
    const char* className;
    const char* methodName;
    const char* fileName;
    int64_t lineNumber;
};
// While a script is set, QV_VCC_FillInStackTrace returns its frames instead of the real stack;
// frames of a script decode to its texts for the rest of the process. Null/0 clears it.
QV_STANDIN_API void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count);
// The same with the fold word after the frames' words (3 * count + 1 words); count may be 0.
// Cleared like any script.
QV_STANDIN_API void QvStandIn_ScriptFoldedStackTrace(const QvScriptedFrame* frames, int64_t count, uint64_t foldWord);

// The next `count` QV_VCC_NewQVThread calls return null.
QV_STANDIN_API void QvStandIn_FailNextQVThreads(int64_t count);
// A thread handle's name: its length, and as many of its bytes as fit copied into buffer.
QV_STANDIN_API int64_t QvStandIn_QVThreadName(void* thread, char* buffer, int64_t capacity);
