// The managed core's calls that the runtime's stubs and transition hooks make around a change
// between native and managed code (C linkage: the stubs call them). Contract:
// docs/runtime-standin.md ("Mutators and thread-local data").
#pragma once

extern "C" {

// A thread without a mutator is adopted for one call into managed code: it gets a mutator
// prepared to run managed code and, while a default schedule exists and the thread is not a
// user thread, becomes a user thread of that schedule (it waits for a processor). True when the
// thread was adopted.
bool VRT_NewForeignQVThread();
// Ends an adoption of VRT_NewForeignQVThread: the user thread (if any) is released and the
// mutator destroyed. 1 when the thread was released, else 0.
int VRT_EndForeignQVThread();

// Leaves the safe region (state word to running managed code, by exchange); true when the
// thread was in it. A thread without a mutator was not: false.
bool VRT_LeaveSaferegion();
// Enters the safe region (state word to the safe-region value, by exchange). The flag is
// accepted for the call sites and has no effect here.
void VRT_EnterSaferegion(bool flag);

// Stored in the thread-local data only: stacks here never grow.
void VRT_SetStackGrow(bool on);

} // extern "C"
