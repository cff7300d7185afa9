// The stream decoder and --check: records decode to their lines, every kind of malformed stream
// gives its fault at its byte, consistency faults are found, and real traces check.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/tools/qvtrace/trace_stream_bytes.h"
#include "tools/qvtrace/trace_sinks.h"

using namespace Quorvel::QvTrace;
using QvTraceTesting::Bytes;
using QvTraceTesting::Stream;

namespace {

// A decoding result in comparable form. Success is written as {0, "ok"}, so good and bad streams
// fit in the same tables.
struct Fault {
    uint64_t offset;
    std::string message;
    bool operator==(const Fault&) const = default;
};

// Lets gtest print a failed comparison as offset and message instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Fault& fault)
{
    return out << "byte " << fault.offset << ": " << fault.message;
}

Fault Decode(const Bytes& stream, RecordSink& sink)
{
    Status status = DecodeStream(stream, sink);
    return status.ok ? Fault{0, "ok"} : Fault{status.offset, status.message};
}

Fault DecodeOnly(const Bytes& stream)
{
    // The base sink adds no checks of its own here, so only faults of the encoding show up. Check
    // swaps in a StreamChecker to find faults between records as well.
    RecordSink ignore;
    return Decode(stream, ignore);
}

Fault Check(const Bytes& stream)
{
    StreamChecker checker;
    return Decode(stream, checker);
}

std::vector<std::string> Lines(const Bytes& stream)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    {
        // The inner scope ends the printer's life before out is closed, so whatever it still does
        // with the stream happens while the stream is open.
        LinePrinter printer(out);
        DecodeStream(stream, printer);
    }
    // open_memstream guarantees text and size only after a flush or close, so the buffer must not
    // be read before this.
    fclose(out);
    std::vector<std::string> lines;
    // strtok writes into the buffer and skips empty lines, so a blank line in the output would not
    // appear in the result.
    for (char* line = strtok(text, "\n"); line != nullptr; line = strtok(nullptr, "\n")) {
        lines.push_back(line);
    }
    // The buffer from open_memstream belongs to the caller. The lines were copied into strings, so
    // none of them points into it.
    free(text);
    return lines;
}

// Works on its own copy. Callers pass a size no larger than the stream; a larger one would pad
// with zeros.
Bytes Truncated(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

} // namespace

TEST(TraceDecoder, RecordsDecodeToTheirLines)
{
    // The offsets expected below add up from record lengths: batch 5 bytes (1000 takes two), event
    // 4, string 3 + 11, stack 9 (0x1234 takes two), events 5 and 5. From 32 that gives 37, 41, 55,
    // 64, 69 and 74. Times run on from the batch: 1000 + 3, then + 2, then + 1. The newline in the
    // string must come out escaped, or it would split the line.
    Stream s;
    s.Batch(2, 1000)
        .Event(0x08, {5}, 3)
        .String(2, "QV_Run \"x\"\n")
        .Stack(7, {{0x1234, 2, 1, 10}})
        .Event(0x07, {5, 7}, 2)
        .Event(0x0D, {5, 6})
        .Footer(2500000000ULL);
    EXPECT_EQ((std::vector<std::string>{
                  "0 header",
                  "32 batch proc=2 ticks=1000",
                  "37 THREAD_RUN dt=3 t=1003 thread=5",
                  "41 string id=2 \"QV_Run \\\"x\\\"\\x0a\"",
                  "55 stack id=7 frames=1 0x1234:2:1:10",
                  "64 THREAD_CREATE dt=2 t=1005 thread=5 stack=7",
                  "69 THREAD_UNBLOCK dt=1 t=1006 thread=5 at=6",
                  "74 footer ticks_per_second=2500000000",
              }),
              Lines(s.Get()));
}

TEST(TraceDecoder, MalformedStreamsGiveTheirFaultAndOffset)
{
    // Get() returns a reference into the temporary Stream, which dies at the end of the statement,
    // so the bytes are copied into a variable.
    Bytes header = Stream().Get();
    Bytes padded = header;
    // Byte 20 lies behind the 13 bytes of magic text, so only the zero padding is broken and the
    // magic still matches.
    padded[20] = 1;
    Bytes batch = Stream().Batch(1, 300).Get(); // 32: 1 1 1 0xAC 0x02
    // A bad number is reported at its first byte, not where the bytes run out: the batch cut to 36
    // bytes faults at 35. Nine 0xFF bytes fill 63 bits, and the 0x02 that follows would set bit
    // 64. Count byte 65 does match 16 frames (4 * 16 + 1), so that case reaches the check of the
    // frame count. Count 3 for 0x0D is accepted as two values and a stack, so its fault is the
    // missing third value at 41.
    const struct {
        const char* name;
        Bytes stream;
        Fault fault;
    } cases[] = {
        {"empty", {}, {0, "no trace header"}},
        {"short header", Truncated(header, 31), {0, "no trace header"}},
        {"other text", Bytes(32, 'Q'), {0, "no trace header"}},
        {"header padding", padded, {20, "trace header padding is not zero"}},
        {"event before a batch", Stream().Event(0x08, {1}).Get(), {32, "record outside a batch"}},
        {"truncated processor id", Stream().Raw({1, 1, 0x80}).Get(), {34, "truncated LEB128 number (processor id)"}},
        {"truncated batch ticks", Truncated(batch, 36), {35, "truncated LEB128 number (batch ticks)"}},
        {"bad batch header", Stream().Raw({1, 2, 0, 0}).Get(), {33, "bad batch header"}},
        {"processor id beyond 32 bits",
         Stream().Raw({1, 1}).Leb(1ULL << 32).Leb(0).Get(),
         {34, "processor id beyond 32 bits"}},
        {"number beyond 64 bits",
         Stream().Batch(1, 0).Raw({0x08, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}).Get(),
         {39, "LEB128 number beyond 64 bits (event value)"}},
        {"lying count byte",
         Stream().Batch(1, 0).Raw({0x08, 5, 1, 1}).Get(),
         {37, "count byte 5 does not fit THREAD_RUN (1 values, 2 with a stack)"}},
        {"count byte past the end",
         Stream().Batch(1, 0).Raw({0x0D, 3, 1, 5, 6}).Get(),
         {41, "truncated LEB128 number (event value)"}},
        {"truncated count byte", Stream().Batch(1, 0).Raw({0x08}).Get(), {37, "truncated count byte"}},
        {"unknown record kind", Stream().Batch(1, 0).Raw({0x99, 0}).Get(), {36, "unknown record kind 0x99"}},
        {"record kind 0", Stream().Batch(1, 0).Raw({0x00}).Get(), {36, "unknown record kind 0x00"}},
        {"stack without frames", Stream().Batch(1, 0).Raw({3, 1, 7, 0}).Get(), {39, "stack of 0 frames"}},
        {"stack of 16 frames", Stream().Batch(1, 0).Raw({3, 65, 7, 16}).Get(), {39, "stack of 16 frames"}},
        {"stack count byte",
         Stream().Batch(1, 0).Raw({3, 9, 7, 1, 0, 2, 1, 0}).Get(),
         {37, "stack count byte 9 does not fit its frames"}},
        {"truncated stack frame",
         Stream().Batch(1, 0).Raw({3, 5, 7, 1, 0, 2}).Get(),
         {42, "truncated LEB128 number (file id)"}},
        {"truncated string", Stream().Batch(1, 0).Raw({4, 2, 10, 'a', 'b'}).Get(), {39, "truncated string"}},
        {"bad footer", Stream().Batch(1, 0).Raw({2, 1, 0}).Get(), {37, "bad footer"}},
        {"bytes after the footer", Stream().Batch(1, 0).Footer(1).Raw({1}).Get(), {39, "bytes after the footer"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fault, DecodeOnly(c.stream)) << c.name;
    }
}

TEST(TraceDecoder, CheckFindsInconsistentStreams)
{
    // Returns a Stream by value, so each case extends its own copy. The base ends at byte 64: 32
    // for the header, 4 for the batch, 24 and 4 for the strings. That is where the first added
    // record faults.
    auto base = [] { return Stream().Batch(1, 100).String(1, "libquorvel-runtime.so").String(2, "f"); };
    // These streams are well formed, and only their records contradict each other. The second
    // stack faults at 72 because the first takes eight bytes. For 0x0D the last value names a
    // stack that must already be defined, while the missing stack of 0x07 is allowed.
    const struct {
        const char* name;
        Bytes stream;
        Fault fault;
    } cases[] = {
        {"consistent", base().Stack(6, {{0, 2, 1, 0}}).Event(0x0D, {5, 6}).Footer(1).Get(), {0, "ok"}},
        {"no footer", base().Get(), {64, "no footer"}},
        {"footer alone", Stream().Footer(0).Get(), {0, "ok"}},
        {"delta 0", base().Event(0x08, {1}, 0).Footer(1).Get(), {64, "timestamp does not increase (tick delta 0)"}},
        {"string twice", base().String(2, "g").Footer(1).Get(), {64, "string 2 defined twice"}},
        {"string id 0", base().String(0, "g").Footer(1).Get(), {64, "string id 0"}},
        {"stack twice",
         base().Stack(7, {{0, 2, 1, 0}}).Stack(7, {{0, 2, 1, 0}}).Footer(1).Get(),
         {72, "stack 7 defined twice"}},
        {"stack id 0", base().Stack(0, {{0, 2, 1, 0}}).Footer(1).Get(), {64, "stack id 0"}},
        {"undefined string", base().Stack(7, {{0, 2, 3, 0}}).Footer(1).Get(), {64, "string 3 not defined"}},
        {"undefined fixed stack", base().Event(0x0D, {5, 6}).Footer(1).Get(), {64, "stack 6 not defined"}},
        // An event's own stack that never came (a stop dropped it) is counted, not a fault.
        {"dropped stack", base().Event(0x07, {5, 9}).Footer(1).Get(), {0, "ok"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fault, Check(c.stream)) << c.name;
    }
    StreamChecker checker;
    // Two events name the same missing stack 9, and it counts as one dropped stack: ids are
    // counted, not events. The six records are the batch, two strings, two events and the footer.
    ASSERT_TRUE(DecodeStream(base().Event(0x07, {5, 9}).Event(0x07, {5, 9}).Footer(1).Get(), checker).ok);
    EXPECT_EQ(1u, checker.DroppedStacks());
    EXPECT_EQ("trace ok: 6 records, 2 events, 2 strings, 0 stacks, 1 stacks dropped", checker.Verdict());
}

TEST(TraceDecoder, SummaryCountsEventsAndBytes)
{
    // The value 300 needs two LEB128 bytes, so the second event is five bytes long and the others
    // four.
    Bytes stream = Stream().Batch(1, 0).Event(0x08, {1}).Event(0x08, {300}).Event(0x11, {2}).Footer(3000).Get();
    Summary summary;
    ASSERT_TRUE(DecodeStream(stream, summary).ok);
    EXPECT_EQ(3u, summary.Events());
    EXPECT_EQ(4u + 5u + 4u, summary.EventBytes());
    // Entries are keyed by 0x108 for code byte 0x08, not by the code byte itself. The two events
    // of this kind add up to 4 + 5 bytes.
    EXPECT_EQ(2u, summary.ByEvent().at(0x108).count);
    EXPECT_EQ(9u, summary.ByEvent().at(0x108).bytes);
    EXPECT_EQ(3000u, summary.TicksPerSecond());
    // Bytes() covers the whole stream with header, batch and footer: 32 + 4 + 13 + 4 = 53, against
    // 13 for the events.
    EXPECT_EQ(stream.size(), summary.Bytes());
}

TEST(TraceDecoder, RealTracesCheck)
{
    DIR* dir = opendir(QVTRACE_SEED_DIR);
    // Must be an ASSERT, since readdir below cannot take a null directory.
    ASSERT_NE(nullptr, dir);
    int traces = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The length is tested first: for a shorter name such as "." the subtraction would wrap
        // around and substr would throw. The test also skips the directory's own entries.
        if (name.size() < 6 || name.substr(name.size() - 6) != ".trace") {
            continue;
        }
        std::ifstream in(std::string(QVTRACE_SEED_DIR) + "/" + name, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ((Fault{0, "ok"}), Check(stream)) << name;
        // Every prefix decodes without a crash; cut inside a record it reports a fault.
        for (size_t size = 0; size < stream.size(); ++size) {
            // Every prefix is decoded from its start, so the time grows with the square of the
            // trace's size; keep seed traces small.
            DecodeOnly(Truncated(stream, size));
        }
        ++traces;
    }
    closedir(dir);
    // Without this the test would pass on a directory holding no traces.
    EXPECT_GE(traces, 3);
}
