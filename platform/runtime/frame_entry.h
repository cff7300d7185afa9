// The slow paths behind the frame-entry stubs (runtime/src/runtime_stubs.S): the stack check,
// which never grows a stack and raises StackOverflowError at the limit, and the safepoint.
// Contract: docs/runtime-stubs.md.
#pragma once

#include <cstdint>

extern "C" {

// The stack check of QV_VCC_StackGrowStub: returns while a frame of frameSize bytes below
// callerSp stays above the thread's stack limit (or the thread has none); otherwise raises
// StackOverflowError (kind 1) with the reserved bytes below the limit still free.
void RuntimeStubs_StackGrow(uintptr_t callerSp, uint64_t frameSize);
// The safepoint of QV_VCC_HandleSafepoint: clears the thread's request word and answers the
// mutator's suspension flags.
void RuntimeStubs_HandleSafepoint();

// The XSAVE area QV_VCC_HandleSafepoint keeps every register in: its components (x87, SSE, AVX,
// the AVX-512 state the system enabled) and its size. Size 0: FXSAVE (no XSAVE here).
extern uint32_t RuntimeStubs_XsaveSize;
extern uint64_t RuntimeStubs_XsaveMask;

} // extern "C"
