// The stream decoder (see trace_decoder.h).
#include "tools/qvtrace/trace_decoder.h"

#include <cstdio>
#include <cstring>

#include "platform/scheduler/trace_events.h"

namespace Quorvel::QvTrace {

namespace {

// Decodes a stream held in memory in one forward pass. Decoder checks the header, then reads one
// record at a time through Cursor and passes it to the sink, until the bytes run out or a step
// returns a fault; Finish is called only if none did. Event values and stack frames sit in buffers
// that the next record of that kind overwrites, and string texts point into the input, so a sink
// must copy what it keeps beyond those lifetimes.
constexpr char HEADER_TEXT[] = "Quorvel trace";

// The format must hold exactly one conversion, and it must take an unsigned long long.
std::string Format(const char* format, unsigned long long value)
{
    char text[96];
    snprintf(text, sizeof(text), format, value);
    return text;
}

// A bounds-checked read position over the stream. A failed read returns false and fills the
// status, and a successful one leaves the status alone, so reads can be chained with || and the
// first fault is the one kept.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t Offset() const { return pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

    bool Byte(uint8_t& value, Status& status, const char* what)
    {
        if (pos_ >= bytes_.size()) {
            status = Status::Fault(pos_, std::string("truncated ") + what);
            return false;
        }
        value = bytes_[pos_++];
        return true;
    }

    // Each byte gives seven bits, lowest first, and its top bit says that another follows. The
    // bytes 0xAC 0x02 give 44 + (2 << 7) = 300. Faults point to the number's first byte, not to
    // where reading stopped.
    bool Leb128(uint64_t& value, Status& status, const char* what)
    {
        const uint64_t start = pos_;
        value = 0;
        for (int shift = 0;; shift += 7) {
            if (pos_ >= bytes_.size()) {
                status = Status::Fault(start, std::string("truncated LEB128 number (") + what + ")");
                return false;
            }
            uint8_t byte = bytes_[pos_++];
            // The tenth byte has room for bit 63 only. Refusing values above 1 also refuses a set
            // continuation bit, so the shift never passes 63 and the loop must end.
            if (shift == 63 && byte > 1) {
                status = Status::Fault(start, std::string("LEB128 number beyond 64 bits (") + what + ")");
                return false;
            }
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
    }

    bool Bytes(uint64_t count, std::string_view& text, Status& status, const char* what)
    {
        // Compares with what is left rather than adding count to pos_, because a huge count from
        // the stream could wrap the sum. pos_ never exceeds the size, so the subtraction cannot
        // wrap.
        if (count > bytes_.size() - pos_) {
            status = Status::Fault(pos_, std::string("truncated ") + what);
            return false;
        }
        text = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), count);
        pos_ += count;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    uint64_t pos_ = 0;
};

class Decoder {
public:
    Decoder(std::span<const uint8_t> stream, RecordSink& sink) : stream_(stream), in_(stream), sink_(sink) {}

    Status Run()
    {
        Status status = ReadHeader();
        if (status.ok) {
            status = sink_.Header();
        }
        while (status.ok && !in_.AtEnd()) {
            status = ReadRecord();
        }
        if (status.ok) {
            status = sink_.Finish(stream_.size());
        }
        return status;
    }

private:
    Status ReadHeader()
    {
        // The size test comes first so that memcmp stays inside the stream. The text's terminator
        // is left out of the comparison: 13 bytes must match, and bytes 13 to 31 must be zero.
        if (stream_.size() < HEADER_SIZE || memcmp(stream_.data(), HEADER_TEXT, sizeof(HEADER_TEXT) - 1) != 0) {
            return Status::Fault(0, "no trace header");
        }
        for (size_t i = sizeof(HEADER_TEXT) - 1; i < HEADER_SIZE; ++i) {
            if (stream_[i] != 0) {
                return Status::Fault(i, "trace header padding is not zero");
            }
        }
        std::string_view ignored;
        Status status;
        // Cannot fail after the size test; it moves the cursor to byte 32, so record offsets count
        // from the start of the stream.
        in_.Bytes(HEADER_SIZE, ignored, status, "header");
        return status;
    }

    Status ReadRecord()
    {
        const uint64_t offset = in_.Offset();
        if (footerSeen_) {
            return Status::Fault(offset, "bytes after the footer");
        }
        Status status;
        uint8_t kind = 0;
        // Run calls this only while bytes remain, so the read cannot fail and its result is not
        // tested.
        in_.Byte(kind, status, "record");
        // Batches and the footer are handled before the batch test because they may stand outside
        // a batch; a footer right after the header is accepted.
        switch (kind) {
            case TRACE_EV_BATCH: return ReadBatch(offset);
            case TRACE_EV_FREQUENCY: return ReadFooter(offset);
            default: break;
        }
        if (!inBatch_) {
            return Status::Fault(offset, "record outside a batch");
        }
        switch (kind) {
            case TRACE_EV_STACK: return ReadStack(offset);
            case TRACE_EV_STRING: return ReadString(offset);
            default: break;
        }
        // The table is asked last, so an event whose code equalled one of the four kinds above
        // would never be found here.
        if (const EventInfo* info = FindEvent(kind)) {
            return ReadEvent(offset, info);
        }
        return Status::Fault(offset, Format("unknown record kind 0x%02llx", kind));
    }

    Status ReadBatch(uint64_t offset)
    {
        Status status;
        uint8_t second = 0;
        uint64_t procId = 0;
        BatchRecord batch{offset, 0, 0};
        // The chain stops at the first failure, which is the one in status. The processor id
        // starts at offset + 2, after the kind and the second byte.
        if (!in_.Byte(second, status, "batch header") || !Expect(second == 1, offset + 1, "bad batch header", status) ||
            !in_.Leb128(procId, status, "processor id") ||
            !Expect(procId <= UINT32_MAX, offset + 2, "processor id beyond 32 bits", status) ||
            !in_.Leb128(batch.ticks, status, "batch ticks")) {
            return status;
        }
        batch.procId = static_cast<uint32_t>(procId);
        inBatch_ = true;
        // Each batch restarts the clock at its own ticks: a batch at 1000 with deltas 5 and 7
        // gives times 1005 and 1012.
        time_ = batch.ticks;
        return sink_.Batch(batch);
    }

    Status ReadFooter(uint64_t offset)
    {
        Status status;
        uint8_t second = 0;
        FooterRecord footer{offset, 0};
        if (!in_.Byte(second, status, "footer") || !Expect(second == 0, offset + 1, "bad footer", status) ||
            !in_.Leb128(footer.ticksPerSecond, status, "ticks per second")) {
            return status;
        }
        footerSeen_ = true;
        return sink_.Footer(footer);
    }

    Status ReadEvent(uint64_t offset, const EventInfo* info)
    {
        Status status;
        uint8_t count = 0;
        EventRecord event{};
        event.offset = offset;
        event.info = info;
        if (!in_.Byte(count, status, "count byte")) {
            return status;
        }
        // The tick delta is not part of the count. With one argument, a count of 1 means no stack
        // and 2 means a stack id follows.
        if (count != info->arguments && count != info->arguments + 1) {
            char text[128];
            snprintf(text, sizeof(text), "count byte %u does not fit %s (%u values, %u with a stack)", count,
                     info->name, info->arguments, info->arguments + 1);
            return Status::Fault(offset + 1, text);
        }
        if (!in_.Leb128(event.delta, status, "tick delta")) {
            return status;
        }
        for (uint8_t i = 0; i < count; ++i) {
            // count is at most 255 and values_ has 256 slots, so the buffer cannot overflow.
            if (!in_.Leb128(values_[i], status, "event value")) {
                return status;
            }
        }
        time_ += event.delta;
        event.time = time_;
        event.values = std::span<const uint64_t>(values_, count);
        event.hasStack = count > info->arguments;
        event.stackId = event.hasStack ? values_[count - 1] : 0;
        event.size = in_.Offset() - offset;
        return sink_.Event(event);
    }

    Status ReadStack(uint64_t offset)
    {
        Status status;
        uint8_t count = 0;
        uint8_t frames = 0;
        StackRecord stack{};
        stack.offset = offset;
        if (!in_.Byte(count, status, "count byte") || !in_.Leb128(stack.id, status, "stack id") ||
            !in_.Byte(frames, status, "frame count")) {
            return status;
        }
        // Must come before the loop, as it keeps the frame index inside frames_. The cursor has
        // just passed the frame count, hence the offset minus one.
        if (frames < 1 || frames > MAX_STACK_FRAMES) {
            return Status::Fault(in_.Offset() - 1, Format("stack of %llu frames", frames));
        }
        // The count byte announces four values per frame plus one: 3 frames need 13, and the limit
        // of 15 needs 61. It can be checked only once the frame count is known.
        if (count != 4 * frames + 1) {
            return Status::Fault(offset + 1, Format("stack count byte %llu does not fit its frames", count));
        }
        for (uint8_t i = 0; i < frames; ++i) {
            StackFrame& frame = frames_[i];
            if (!in_.Leb128(frame.pc, status, "frame pc") || !in_.Leb128(frame.functionId, status, "function id") ||
                !in_.Leb128(frame.fileId, status, "file id") || !in_.Leb128(frame.line, status, "frame line")) {
                return status;
            }
        }
        stack.frames = std::span<const StackFrame>(frames_, frames);
        stack.size = in_.Offset() - offset;
        return sink_.Stack(stack);
    }

    Status ReadString(uint64_t offset)
    {
        Status status;
        uint64_t length = 0;
        StringRecord string{};
        string.offset = offset;
        // Unlike events and stacks, a string has no count byte; its id follows the kind directly.
        // Bytes checks the length before the view is made.
        if (!in_.Leb128(string.id, status, "string id") || !in_.Leb128(length, status, "string length") ||
            !in_.Bytes(length, string.text, status, "string")) {
            return status;
        }
        string.size = in_.Offset() - offset;
        return sink_.String(string);
    }

    // Lets a condition join a chain of reads; status changes only when the condition fails.
    static bool Expect(bool condition, uint64_t offset, const char* message, Status& status)
    {
        if (!condition) {
            status = Status::Fault(offset, message);
        }
        return condition;
    }

    std::span<const uint8_t> stream_;
    Cursor in_;
    RecordSink& sink_;
    bool inBatch_ = false;
    bool footerSeen_ = false;
    uint64_t time_ = 0;
    uint64_t values_[256];
    StackFrame frames_[MAX_STACK_FRAMES];
};

} // namespace

Status DecodeStream(std::span<const uint8_t> stream, RecordSink& sink)
{
    return Decoder(stream, sink).Run();
}

std::string EscapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    // Read as unsigned, bytes from 0x80 up stay positive and give two hex digits. A newline
    // becomes \x0a, and each byte of a multi-byte UTF-8 character is escaped separately.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[5];
            snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace Quorvel::QvTrace
