// Test helper: while a TraceRecorder is alive, tracing is on and every event the scheduler
// passes to the trace hook is recorded (optionally changing errno afterwards, as a hook may).
#pragma once

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "platform/scheduler/scheduler.h"

namespace Quorvel::Scheduler::Testing {

// Captures the scheduler's trace events for tests to compare. Constructing a TraceRecorder
// installs Record as the trace hook and raises the trace flag; Record then turns each hook call
// into a TraceRecord, and Events hands back a copy, filtered if asked. The records live in one
// static Shared behind a mutex, not in the recorder, so recorders must not overlap: a second would
// clear the first one's records, and whichever ended first would turn tracing off for both.
struct TraceRecord {
    int32_t event;
    int32_t depth;
    QV_QVThread* thread;
    std::vector<uint64_t> args;
    bool operator==(const TraceRecord& other) const
    {
        return event == other.event && depth == other.depth && thread == other.thread && args == other.args;
    }
};

class TraceRecorder {
public:
    explicit TraceRecorder(bool clobberErrno = false)
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        State().records.clear();
        State().clobberErrno = clobberErrno;
        // The hook goes in before the flag is raised, so a thread that acquires the flag also
        // finds the hook. The destructor undoes the two in reverse.
        QV_GScheduleManager.traceHooks.traceEvent.store(Record);
        __atomic_store_n(reinterpret_cast<uint16_t*>(QV_GScheduleManager.traceArea), 1, __ATOMIC_RELEASE);
    }
    ~TraceRecorder()
    {
        __atomic_store_n(reinterpret_cast<uint16_t*>(QV_GScheduleManager.traceArea), 0, __ATOMIC_RELEASE);
        QV_GScheduleManager.traceHooks.traceEvent.store(nullptr);
    }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // The events recorded so far, of `event` only when it is not 0.
    std::vector<TraceRecord> Events(int32_t event = 0) const
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        std::vector<TraceRecord> out;
        for (const TraceRecord& record : State().records) {
            if (event == 0 || record.event == event) {
                out.push_back(record);
            }
        }
        return out;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<TraceRecord> records;
        bool clobberErrno = false;
    };
    static Shared& State()
    {
        static Shared shared;
        return shared;
    }
    static void Record(int32_t event, int32_t depth, QV_QVThread* thread, int32_t count, va_list args)
    {
        TraceRecord record{event, depth, thread, {}};
        for (int32_t i = 0; i < count; ++i) {
            // Reads every argument as 64 bits wide, so events have to pass their variadic
            // arguments at that width.
            record.args.push_back(va_arg(args, uint64_t));
        }
        std::lock_guard<std::mutex> guard(State().mutex);
        State().records.push_back(record);
        if (State().clobberErrno) {
            // Set last, so that neither the allocation nor the locking above can overwrite it
            // before the scheduler sees it.
            errno = ESRCH;
        }
    }
};

} // namespace Quorvel::Scheduler::Testing
