// Decoder of the trace stream: the 32-byte header, then records (batch headers, events,
// strings, stacks) until the footer. Numbers are unsigned LEB128. The decoder checks the
// stream's structure (header first, every record inside a batch, known record kinds, count
// bytes that fit their event, nothing after the footer) and hands each record to a sink; the
// first fault ends the decoding with its byte offset and a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/qvtrace/event_table.h"

namespace Quorvel::QvTrace {

constexpr size_t HEADER_SIZE = 32;
constexpr int MAX_STACK_FRAMES = 15;

// The outcome of decoding, or of one step of it.
struct Status {
    bool ok = true;
    uint64_t offset = 0; // byte where the fault lies
    std::string message;

    static Status Fault(uint64_t offset, std::string message) { return Status{false, offset, std::move(message)}; }
};

struct BatchRecord {
    uint64_t offset;
    uint32_t procId; // 0: the global buffer
    uint64_t ticks;  // absolute start time of the buffer
};

struct EventRecord {
    uint64_t offset;
    uint64_t size;
    const EventInfo* info;
    uint64_t delta;
    uint64_t time;                    // batch ticks plus the deltas so far
    std::span<const uint64_t> values; // every value the count byte announces
    bool hasStack;                    // the last value is the event's stack id
    uint64_t stackId;
    std::span<const uint64_t> Arguments() const { return values.first(info->arguments); }
};

struct StackFrame {
    uint64_t pc;
    uint64_t functionId;
    uint64_t fileId;
    uint64_t line;
};

struct StackRecord {
    uint64_t offset;
    uint64_t size;
    uint64_t id;
    std::span<const StackFrame> frames;
};

struct StringRecord {
    uint64_t offset;
    uint64_t size;
    uint64_t id;
    std::string_view text;
};

struct FooterRecord {
    uint64_t offset;
    uint64_t ticksPerSecond; // 0: unknown
};

// Receives the records in stream order; a fault it reports ends the decoding.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual Status Header() { return {}; }
    virtual Status Batch(const BatchRecord&) { return {}; }
    virtual Status Event(const EventRecord&) { return {}; }
    virtual Status String(const StringRecord&) { return {}; }
    virtual Status Stack(const StackRecord&) { return {}; }
    virtual Status Footer(const FooterRecord&) { return {}; }
    // After the last byte (`end` is the stream's size), whether or not a footer came.
    virtual Status Finish(uint64_t end) { return {}; }
};

Status DecodeStream(std::span<const uint8_t> stream, RecordSink& sink);

// The canonical stream texts of the records, shared by the line output and the tests.
std::string EscapeText(std::string_view text);

} // namespace Quorvel::QvTrace
