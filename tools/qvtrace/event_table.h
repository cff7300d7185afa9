// The events the scheduler records, as the decoder reads them: the stream keeps only an event's
// low byte and a count of values, so the table says how many of the values are arguments (one
// more is the event's own stack id) and which argument names one of the fixed stacks.
#pragma once

#include <cstdint>

namespace Quorvel::QvTrace {

struct EventInfo {
    uint8_t code;      // the id's low byte, as in the stream
    int32_t id;        // the full event id
    const char* name;  // "THREAD_RUN"
    uint8_t arguments; // plain arguments; a value beyond them is the event's stack id
    const char* argumentNames[2];
    int8_t stackArgument; // index of an argument that is a fixed stack id, -1 for none
};

// The event of a stream code, or null for a code no event has.
const EventInfo* FindEvent(uint8_t code);
// Every event, in id order.
const EventInfo* Events(int* count);

} // namespace Quorvel::QvTrace
