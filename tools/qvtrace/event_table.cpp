// The event table (see event_table.h).
#include "tools/qvtrace/event_table.h"

#include "platform/scheduler/trace_events.h"

namespace Quorvel::QvTrace {

namespace {

// Turns a trace stream's one-byte event codes into table entries. EVENTS is the single source:
// CodeIndex spreads it over 256 slots during compilation, so FindEvent is one array read, while
// Events hands out the array itself for walking. Both return pointers to constants that stay valid
// for the whole run.
constexpr uint8_t Code(int id)
{
    return static_cast<uint8_t>(id & 0xFF);
}

// Keep the rows in id order, which Events promises. In THREAD_EXIT, value 0 is the thread and
// value 1 a fixed stack, hence the final 1; a third value would be the event's own stack id.
constexpr EventInfo EVENTS[] = {
    {Code(TRACE_EV_PROC_START), TRACE_EV_PROC_START, "PROC_START", 1, {"os_thread", nullptr}, -1},
    {Code(TRACE_EV_PROC_STOP), TRACE_EV_PROC_STOP, "PROC_STOP", 0, {nullptr, nullptr}, -1},
    {Code(TRACE_EV_THREAD_CREATE), TRACE_EV_THREAD_CREATE, "THREAD_CREATE", 1, {"thread", nullptr}, -1},
    {Code(TRACE_EV_THREAD_RUN), TRACE_EV_THREAD_RUN, "THREAD_RUN", 1, {"thread", nullptr}, -1},
    {Code(TRACE_EV_THREAD_EXIT), TRACE_EV_THREAD_EXIT, "THREAD_EXIT", 2, {"thread", "at"}, 1},
    // A yield passes the fixed stack as its one value, a stop a walked stack: both are the
    // event's stack.
    {Code(TRACE_EV_THREAD_RESCHED), TRACE_EV_THREAD_RESCHED, "THREAD_RESCHED", 0, {nullptr, nullptr}, -1},
    {Code(TRACE_EV_BLOCK_SLEEP), TRACE_EV_BLOCK_SLEEP, "BLOCK_SLEEP", 1, {"thread", nullptr}, -1},
    {Code(TRACE_EV_BLOCK_TRACE_READER), TRACE_EV_BLOCK_TRACE_READER, "BLOCK_TRACE_READER", 1, {"thread", nullptr}, -1},
    {Code(TRACE_EV_THREAD_UNBLOCK), TRACE_EV_THREAD_UNBLOCK, "THREAD_UNBLOCK", 2, {"thread", "at"}, 1},
    {Code(TRACE_EV_BLOCK_WAITQUEUE), TRACE_EV_BLOCK_WAITQUEUE, "BLOCK_WAITQUEUE", 1, {"thread", nullptr}, -1},
    {Code(TRACE_EV_BLOCK_NETPOLL), TRACE_EV_BLOCK_NETPOLL, "BLOCK_NETPOLL", 1, {"thread", nullptr}, -1},
    {Code(TRACE_EV_SYSCALL_ENTER), TRACE_EV_SYSCALL_ENTER, "SYSCALL_ENTER", 0, {nullptr, nullptr}, -1},
    {Code(TRACE_EV_SYSCALL_EXIT), TRACE_EV_SYSCALL_EXIT, "SYSCALL_EXIT", 1, {"thread", nullptr}, -1},
};
constexpr int EVENT_COUNT = sizeof(EVENTS) / sizeof(EVENTS[0]);

// Stream code -> table entry.
struct CodeIndex {
    const EventInfo* byCode[256] = {};
    constexpr CodeIndex()
    {
        for (const EventInfo& info : EVENTS) {
            // Two ids with the same low byte would share a slot and the later row would win
            // silently, so low bytes must be distinct.
            byCode[info.code] = &info;
        }
    }
};
constexpr CodeIndex INDEX;

} // namespace

const EventInfo* FindEvent(uint8_t code)
{
    // A uint8_t cannot exceed 255, so no bounds check is needed.
    return INDEX.byCode[code];
}

const EventInfo* Events(int* count)
{
    *count = EVENT_COUNT;
    return EVENTS;
}

} // namespace Quorvel::QvTrace
