// qvtrace's summary: events per id, bytes per event, the tick rate.
#include <cinttypes>

#include "tools/qvtrace/trace_sinks.h"

namespace Quorvel::QvTrace {

// Tallies a decoded stream in counters and prints them as a report. The callbacks only update
// members and return a default Status, so output appears only when Print is called. The tick rate
// stays zero until Footer arrives and the byte total until Finish does, so Print belongs after
// both.
Status Summary::Batch(const BatchRecord&)
{
    ++batches_;
    return {};
}

Status Summary::Event(const EventRecord& event)
{
    // The first event of an id creates a zeroed entry here, so ids without events have none.
    EventCount& count = byEvent_[event.info->id];
    ++count.count;
    count.bytes += event.size;
    ++events_;
    eventBytes_ += event.size;
    return {};
}

Status Summary::String(const StringRecord&)
{
    ++strings_;
    return {};
}

Status Summary::Stack(const StackRecord&)
{
    ++stacks_;
    return {};
}

Status Summary::Footer(const FooterRecord& footer)
{
    ticksPerSecond_ = footer.ticksPerSecond;
    return {};
}

Status Summary::Finish(uint64_t end)
{
    bytes_ = end;
    return {};
}

void Summary::Print(FILE* out) const
{
    // A stream without events gives 0.00 instead of a division by zero.
    auto perEvent = [](uint64_t bytes, uint64_t count) { return count != 0 ? double(bytes) / double(count) : 0.0; };
    fprintf(out, "bytes %" PRIu64 ", batches %" PRIu64 ", strings %" PRIu64 ", stacks %" PRIu64 "\n", bytes_, batches_,
            strings_, stacks_);
    fprintf(out, "events %" PRIu64 ", %.2f bytes per event\n", events_, perEvent(eventBytes_, events_));
    fprintf(out, "ticks per second %" PRIu64 "%s\n", ticksPerSecond_, ticksPerSecond_ == 0 ? " (unknown)" : "");
    fprintf(out, "%-20s %6s %10s %12s %12s\n", "event", "id", "count", "bytes", "bytes/event");
    int tableSize = 0;
    const EventInfo* table = QvTrace::Events(&tableSize);
    // Walking the table rather than the map gives rows in table order and leaves out ids that had
    // no events.
    for (int i = 0; i < tableSize; ++i) {
        auto found = byEvent_.find(table[i].id);
        if (found != byEvent_.end()) {
            fprintf(out, "%-20s 0x%04x %10" PRIu64 " %12" PRIu64 " %12.2f\n", table[i].name,
                    static_cast<unsigned>(table[i].id), found->second.count, found->second.bytes,
                    perEvent(found->second.bytes, found->second.count));
        }
    }
}

} // namespace Quorvel::QvTrace
