// The stack walker behind the trace library's stack records: up to 15 frames of the calling
// thread, each a 32-bit pc, a function name, a file name and a line. The names are malloc'ed and
// become the caller's to free. A scripted mode returns fixed frames for exact tests.
#pragma once

#include <cstdint>

#include "quorvel/export.h"

struct QV_QVThread;

// The request the trace library passes as the first argument: pcs, names and lines together.
constexpr uint32_t QV_STACK_INFO_REQUEST = 0xFFDF;
constexpr int32_t QV_STACK_INFO_MAX_FRAMES = 15;

// Writes the frames of the calling thread and returns their number (0 when none can be had or
// the request is not QV_STACK_INFO_REQUEST). The pc is the frame's offset in its object (low 32
// bits), the function its qualified name without parameters ("?" when no symbol covers it), the
// file the object's base name ("libquorvel-runtime.so"), the line its source line (0 unknown).
// The walk starts at the caller, leaving out the caller's library when that is a plug-in (a
// shared object other than the runtime and the main program). `thread` names the user thread
// the event is about; the frames are always the calling thread's, which for another thread (one
// being created) is where the event about it happened.
extern "C" QV_DLL_EXPORT int32_t QV_VCC_InitQVthreadStackInfo(uint32_t request, QV_QVThread* thread, uint32_t pcs[16],
                                                              char* functionNames[15], char* fileNames[15],
                                                              uint32_t lines[15]);

// ---- Test control ----
struct QvTraceStackFrame {
    uint32_t pc;
    const char* functionName; // null is handed on as a null name
    const char* fileName;
    uint32_t line;
};
// While a script is set the walker returns `count` (0 to 16) and writes the script's frames: 16
// pcs at most, names and lines for 15 at most. A negative count goes back to real walks.
extern "C" QV_DLL_EXPORT void QvStandIn_ScriptTraceStack(const QvTraceStackFrame* frames, int32_t count);
