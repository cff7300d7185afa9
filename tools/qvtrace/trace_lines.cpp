// qvtrace's line output: one line per record.
#include <cinttypes>

#include "tools/qvtrace/trace_sinks.h"

namespace Quorvel::QvTrace {

namespace {

// Turns each record into one text line that starts with the record's byte offset. The methods
// build their line and pass it to Line, which collects text in pending_ and writes it out in
// blocks of at least 64 KiB; Finish writes what remains.
constexpr size_t FLUSH_AT = 1 << 16;

// The format needs exactly one 64-bit conversion. The longest value has 20 digits, so 48 bytes
// leave ample room.
std::string Number(const char* format, uint64_t value)
{
    char text[48];
    snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

void LinePrinter::Line(const std::string& line)
{
    pending_ += line;
    pending_ += '\n';
    if (pending_.size() >= FLUSH_AT) {
        Flush();
    }
}

void LinePrinter::Flush()
{
    if (!pending_.empty()) {
        fwrite(pending_.data(), 1, pending_.size(), out_);
        pending_.clear();
    }
}

Status LinePrinter::Header()
{
    // The header comes without a record, and its offset is fixed at 0.
    Line("0 header");
    return {};
}

Status LinePrinter::Batch(const BatchRecord& batch)
{
    Line(Number("%" PRIu64, batch.offset) + " batch proc=" + Number("%" PRIu64, batch.procId) +
         " ticks=" + Number("%" PRIu64, batch.ticks));
    return {};
}

Status LinePrinter::Event(const EventRecord& event)
{
    std::string line = Number("%" PRIu64, event.offset) + " " + event.info->name +
        " dt=" + Number("%" PRIu64, event.delta) + " t=" + Number("%" PRIu64, event.time);
    std::span<const uint64_t> arguments = event.Arguments();
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The table has two name slots, so the index is tested before the lookup. An argument
        // without a name prints by position, such as arg2.
        const char* name = i < 2 ? event.info->argumentNames[i] : nullptr;
        line += " ";
        line += name != nullptr ? name : "arg" + Number("%" PRIu64, i);
        line += "=" + Number("%" PRIu64, arguments[i]);
    }
    // Arguments leaves out the event's own stack id, so it is added here. A THREAD_EXIT line may
    // end in "thread=5 at=3 stack=9".
    if (event.hasStack) {
        line += " stack=" + Number("%" PRIu64, event.stackId);
    }
    Line(line);
    return {};
}

Status LinePrinter::String(const StringRecord& string)
{
    Line(Number("%" PRIu64, string.offset) + " string id=" + Number("%" PRIu64, string.id) + " \"" +
         EscapeText(string.text) + "\"");
    return {};
}

Status LinePrinter::Stack(const StackRecord& stack)
{
    std::string line = Number("%" PRIu64, stack.offset) + " stack id=" + Number("%" PRIu64, stack.id) +
        " frames=" + Number("%" PRIu64, stack.frames.size());
    for (const StackFrame& frame : stack.frames) {
        // Each frame reads pc:function:file:line, where function and file are string ids, not
        // names.
        line += " " + Number("0x%" PRIx64, frame.pc) + ":" + Number("%" PRIu64, frame.functionId) + ":" +
            Number("%" PRIu64, frame.fileId) + ":" + Number("%" PRIu64, frame.line);
    }
    Line(line);
    return {};
}

Status LinePrinter::Footer(const FooterRecord& footer)
{
    Line(Number("%" PRIu64, footer.offset) + " footer ticks_per_second=" + Number("%" PRIu64, footer.ticksPerSecond));
    return {};
}

Status LinePrinter::Finish(uint64_t)
{
    Flush();
    return {};
}

} // namespace Quorvel::QvTrace
