// The runtime's hooks in the scheduler: a user thread's mutator is made when it starts, leaves
// for exit and is destroyed when it ends; the status check tells the scheduler whether a thread
// is held in native code; the visitor adapter hands a user thread's reference slots to a root
// visitor.
#pragma once

#include "platform/scheduler/scheduler.h"

extern "C" {
// Slot 1, on the new user thread: a mutator prepared to run managed code, also the thread's
// mutator in the scheduler. 0.
int VRT_CreateMutator(void);
// Slot 2: the calling thread's mutator enters the safe region for good. 0.
int VRT_TransitMutatorToExit(void);
// The destructor hook (the thread's mutator).
void VRT_DestroyMutator(void* mutator);
// True when the mutator is in native code (status 2, not running managed code); its suspension
// flag 4 then stays set. Otherwise false with the flags as they were.
bool VRT_CheckMutatorStatus(void* mutator);
// Calls the RootVisitor `visitor` on the record's two reference slots (words 2 and 3).
void VRT_VisitorCaller(QV_QVThread* thread, void* visitor);
}
