// The qvtrace program: its three outputs, standard input, one error line with the byte offset
// and exit status 1 for bad bytes, and its usage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/tools/qvtrace/trace_stream_bytes.h"
#include "tools/qvtrace/trace_sinks.h"

using Quorvel::QvTrace::RunQvTrace;
using QvTraceTesting::Bytes;
using QvTraceTesting::Stream;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string Contents(FILE* file)
{
    // The program has just written to this stream, and C requires a flush or a reposition before
    // the same stream is read.
    fflush(file);
    rewind(file);
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        // Appending by count keeps zero bytes and takes only the filled part of the last chunk.
        text.append(chunk, n);
    }
    // Closing a tmpfile() stream also deletes it, so Contents can be called once per file.
    fclose(file);
    return text;
}

// Runs qvtrace with `args`; a "@" argument is replaced by a file holding `input`, which is also
// standard input.
Outcome RunWith(std::vector<std::string> args, const Bytes& input)
{
    // The process id keeps test processes running at the same time apart. Within one process the
    // name is reused, which works because each run removes its file before returning.
    std::string path = testing::TempDir() + "qvtrace-input-" + std::to_string(getpid());
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(input.data(), 1, input.size(), file);
    fclose(file);
    std::vector<const char*> argv{"qvtrace"};
    for (std::string& arg : args) {
        if (arg == "@") {
            // argv holds pointers into args, so the path is stored in the element itself and args
            // must not grow or be reassigned before RunQvTrace returns.
            arg = path;
        }
        argv.push_back(arg.c_str());
    }
    FILE* in = fopen(path.c_str(), "rb");
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    // argv has no closing null pointer, so argc is the only bound on it.
    int status = RunQvTrace(static_cast<int>(argv.size()), argv.data(), in, out, err);
    fclose(in);
    unlink(path.c_str());
    return Outcome{status, Contents(out), Contents(err)};
}

const Bytes& Valid()
{
    // 44 bytes in all: the header takes 0 to 31, the batch 32 to 35, the event 36 to 39, and the
    // footer 40 to 43, since 1000 needs two LEB128 bytes.
    static const Bytes stream = Stream().Batch(1, 10).Event(0x08, {4}).Footer(1000).Get();
    return stream;
}

} // namespace

TEST(QvTraceProgram, PrintsLinesSummaryOrVerdict)
{
    Outcome lines = RunWith({"@"}, Valid());
    EXPECT_EQ(0, lines.status);
    // Each line begins with its record's byte offset. The event's t is the batch's 10 ticks plus
    // its own delta of 1.
    EXPECT_EQ("0 header\n32 batch proc=1 ticks=10\n36 THREAD_RUN dt=1 t=11 thread=4\n40 footer ticks_per_second=1000\n",
              lines.out);
    EXPECT_EQ("", lines.err);

    Outcome fromStdin = RunWith({"-"}, Valid());
    EXPECT_EQ(lines.out, fromStdin.out);
    // No argument at all means standard input, just like "-".
    EXPECT_EQ(lines.out, RunWith({}, Valid()).out);

    Outcome summary = RunWith({"--summary", "@"}, Valid());
    EXPECT_EQ(0, summary.status);
    // The one event is four bytes long: code, count byte, delta and one value. Only these parts of
    // the summary are checked, so its layout may change freely.
    EXPECT_NE(std::string::npos, summary.out.find("events 1, 4.00 bytes per event\n")) << summary.out;
    EXPECT_NE(std::string::npos, summary.out.find("ticks per second 1000\n")) << summary.out;
    EXPECT_NE(std::string::npos, summary.out.find("THREAD_RUN")) << summary.out;

    Outcome check = RunWith({"--check", "@"}, Valid());
    EXPECT_EQ(0, check.status);
    // The three records are the batch, the event and the footer; the header is not counted.
    EXPECT_EQ("trace ok: 3 records, 1 events, 0 strings, 0 stacks, 0 stacks dropped\n", check.out);
}

TEST(QvTraceProgram, BadBytesGiveOneErrorLineAndStatusOne)
{
    // Offsets follow from the 32-byte header and the four-byte batch. The cut processor id starts
    // at 34, after the two bytes {1, 1}, and a record after the batch starts at 36. A missing
    // footer is reported at the end of the stream, here also 36.
    const struct {
        std::vector<std::string> args;
        Bytes input;
        std::string err;
    } cases[] = {
        {{"@"}, Stream().Raw({1, 1, 0x80}).Get(), "qvtrace: byte 34: truncated LEB128 number (processor id)\n"},
        {{"--summary", "@"}, Stream().Batch(1, 0).Raw({0x99}).Get(), "qvtrace: byte 36: unknown record kind 0x99\n"},
        {{"--check", "@"}, Bytes{'x'}, "qvtrace: byte 0: no trace header\n"},
        {{"--check", "@"}, Stream().Batch(1, 0).Get(), "qvtrace: byte 36: no footer\n"},
    };
    for (const auto& c : cases) {
        Outcome run = RunWith(c.args, c.input);
        EXPECT_EQ(1, run.status) << c.err;
        // The whole error text is compared, so a second line would fail the case.
        EXPECT_EQ(c.err, run.err);
    }
}

TEST(QvTraceProgram, UsageAndUnreadableInput)
{
    // Wrong usage exits with 2, apart from the 1 given for input that cannot be read or decoded.
    // Asking for help is not an error and gives 0.
    Outcome twoModes = RunWith({"--check", "--summary", "@"}, Valid());
    EXPECT_EQ(2, twoModes.status);
    EXPECT_EQ("usage: qvtrace [--summary | --check] [FILE | -]\n", twoModes.err);
    EXPECT_EQ(2, RunWith({"--verbose"}, Valid()).status);
    EXPECT_EQ(2, RunWith({"@", "@"}, Valid()).status);
    EXPECT_EQ(0, RunWith({"--help"}, Valid()).status);

    Outcome missing = RunWith({"/nonexistent/trace"}, Valid());
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("qvtrace: cannot read /nonexistent/trace: No such file or directory\n", missing.err);
}
