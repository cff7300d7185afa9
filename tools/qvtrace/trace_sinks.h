// What qvtrace does with a decoded stream: one line per record, a summary, or a check of the
// stream's consistency.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

#include "tools/qvtrace/trace_decoder.h"

namespace Quorvel::QvTrace {

// One line per record: "<offset> <kind> <fields>", written to `out`.
class LinePrinter : public RecordSink {
public:
    explicit LinePrinter(FILE* out) : out_(out) {}
    ~LinePrinter() override { Flush(); }
    Status Header() override;
    Status Batch(const BatchRecord& batch) override;
    Status Event(const EventRecord& event) override;
    Status String(const StringRecord& string) override;
    Status Stack(const StackRecord& stack) override;
    Status Footer(const FooterRecord& footer) override;
    Status Finish(uint64_t end) override;

private:
    void Line(const std::string& line);
    void Flush();

    FILE* out_;
    std::string pending_;
};

// Counts: records, bytes per event id, the tick rate.
class Summary : public RecordSink {
public:
    struct EventCount {
        uint64_t count = 0;
        uint64_t bytes = 0;
    };
    Status Batch(const BatchRecord& batch) override;
    Status Event(const EventRecord& event) override;
    Status String(const StringRecord& string) override;
    Status Stack(const StackRecord& stack) override;
    Status Footer(const FooterRecord& footer) override;
    Status Finish(uint64_t end) override;

    const std::map<int32_t, EventCount>& ByEvent() const { return byEvent_; }
    uint64_t Events() const { return events_; }
    uint64_t EventBytes() const { return eventBytes_; }
    uint64_t Bytes() const { return bytes_; }
    uint64_t TicksPerSecond() const { return ticksPerSecond_; }
    void Print(FILE* out) const;

private:
    std::map<int32_t, EventCount> byEvent_; // by full event id
    uint64_t batches_ = 0;
    uint64_t strings_ = 0;
    uint64_t stacks_ = 0;
    uint64_t events_ = 0;
    uint64_t eventBytes_ = 0;
    uint64_t bytes_ = 0;
    uint64_t ticksPerSecond_ = 0;
};

// Consistency: strictly increasing timestamps in every batch, ids defined once, every string
// a stack names and every fixed stack an event names defined, and a footer. An event's own
// stack that never came (a stop turned its writer away, or the walk failed) is counted.
class StreamChecker : public RecordSink {
public:
    Status Batch(const BatchRecord& batch) override;
    Status Event(const EventRecord& event) override;
    Status String(const StringRecord& string) override;
    Status Stack(const StackRecord& stack) override;
    Status Footer(const FooterRecord& footer) override;
    Status Finish(uint64_t end) override;

    const std::unordered_map<uint64_t, std::string>& Strings() const { return strings_; }
    const std::unordered_map<uint64_t, int>& Stacks() const { return stacks_; } // id -> frames
    uint64_t DroppedStacks() const { return dropped_; }
    uint64_t Records() const { return records_; }
    std::string Verdict() const;

private:
    struct Reference {
        uint64_t offset; // first record that refers to it
        bool required;   // false: an event's own stack, which a stop may drop
    };
    void Refer(std::unordered_map<uint64_t, Reference>& refs, uint64_t id, uint64_t offset, bool required);

    std::unordered_map<uint64_t, std::string> strings_;
    std::unordered_map<uint64_t, int> stacks_;
    std::unordered_map<uint64_t, Reference> stringRefs_;
    std::unordered_map<uint64_t, Reference> stackRefs_;
    bool footer_ = false;
    uint64_t records_ = 0;
    uint64_t events_ = 0;
    uint64_t dropped_ = 0;
};

// The program: qvtrace [--summary | --check] [FILE | -]. Returns the exit status.
int RunQvTrace(int argc, const char* const* argv, FILE* in, FILE* out, FILE* err);

} // namespace Quorvel::QvTrace
