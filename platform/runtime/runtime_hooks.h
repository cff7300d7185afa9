// What the runtime registers with the scheduler besides its mutator hooks: the collector's stop
// (slot 0), the safepoint page (slot 3), the log sink; and whether the calling thread is one of
// the runtime's own (not a user thread).
#pragma once

#include <cstdint>

extern "C" {
// The collector's concurrent work stops: the stand-in runs none, so this does nothing.
void VRT_StopGCWork(void);
// A page mapped without access, made once; null when it cannot be mapped.
void* VRT_GetSafepointProtectedPage(void);
// The scheduler's log sink: the line goes to the runtime log at the matching level.
void VRT_DumpLog(int level, const char* line);
}

namespace VorneRuntime {

// True on an OS thread that is no user thread (the runtime's, the program's own, foreign ones).
bool IsRuntimeThread();
// The runtime log level of a scheduler log level.
int RuntimeLevelOfSchedulerLevel(int level);

} // namespace VorneRuntime
