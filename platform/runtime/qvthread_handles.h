// Handles of user threads as compiled code holds them. A handle outlives its thread: the
// scheduler reuses a thread's record once it has ended, so a handle refers to the record only
// while the thread lives and then reports it ended (state 0); no query through an old handle
// reads another thread. Handles are never freed (as the heap frees nothing), one per thread
// that the runtime started or that asked for its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scheduler/scheduler.h"

namespace VorneRuntime {

// Thread states as compiled code sees them.
enum : int32_t {
    QVTHREAD_CODE_TERMINATED = 0,
    QVTHREAD_CODE_READY = 1,
    QVTHREAD_CODE_RUNNING = 2,
    QVTHREAD_CODE_PENDING = 3,
};

struct QVThreadHandle;

// What a snapshot reports of one thread.
struct QVThreadFacts {
    int64_t id;
    int32_t state;
    std::string name;
};

class QVThreadHandles {
public:
    // Starts a user thread of `schedule` running entry(argument) and returns its handle, or null
    // when no thread can be made.
    static QVThreadHandle* Start(QV_Schedule* schedule, void* (*entry)(void* argument), void* argument);
    // The calling user thread's handle (made on first request); null off a user thread.
    static QVThreadHandle* Current();
    // The calling user thread ends: its handle lets go of the record, its reference slots are
    // cleared. Nothing for a thread without handle.
    static void EndCurrent();

    static int64_t Id(const QVThreadHandle* handle);
    static int32_t State(QVThreadHandle* handle);
    static void SetName(QVThreadHandle* handle, const uint8_t* bytes, size_t length);
    static std::string Name(QVThreadHandle* handle);

    // Facts of every live user thread, in the scheduler's order (taken before anything is
    // allocated for them).
    static std::vector<QVThreadFacts> AllLive();
    // The state code of a live record.
    static int32_t StateCode(uint32_t schedulerState);

    // Test control: the next `count` starts fail.
    static void FailNextStarts(int64_t count);
};

} // namespace VorneRuntime
