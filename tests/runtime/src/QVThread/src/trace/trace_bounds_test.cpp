// Room checks at the end of a buffer (the event bound, worst-case stack records, strings too
// long for any buffer), refused argument counts and depths, and the walker's failures.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/runtime/trace_stack_walker.h"
#include "tests/runtime/src/QVThread/src/trace/trace_support.h"

using namespace Quorvel::TraceTesting;

namespace {

// A trace written from this plain thread (the global buffer), with the log captured.
class TraceBounds : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session_.Started()); }
    void TearDown() override
    {
        // The walker's script is set outside this fixture, so it is withdrawn here and no later
        // test walks scripted frames.
        QvStandIn_ScriptTraceStack(nullptr, -1);
        // This must come before the stop, which leaves the global slot without a buffer to
        // measure.
        EXPECT_LE(trace_.buf->len, TRACE_BUF_DATA_SIZE);
        ASSERT_TRUE(session_.Stop());
        if (checkStream_) {
            auto checked = CheckStream(session_.Stream());
            EXPECT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
        }
    }
    // A fresh global buffer padded to `freeBytes`.
    TraceBuf* BufferWithFree(uint32_t freeBytes)
    {
        // PadTo needs something to fill, so a buffer with less than five bytes beyond the target
        // is flushed first: for 89 free bytes, anything under 94. The flush swaps the global
        // buffer, hence the lock, and hence callers take the pointer returned here rather than one
        // they held before.
        if (TraceFree(trace_.buf) < freeBytes + 5) {
            pthread_mutex_lock(&trace_.bufLock);
            QV_TraceFlush(&trace_.buf, 0, true);
            pthread_mutex_unlock(&trace_.bufLock);
        }
        PadTo(trace_.buf, freeBytes);
        return trace_.buf;
    }

    LogCapture log_;
    TraceSession session_;
    // This refers to the live global state, so reading `trace_.buf` again after a call shows
    // whether that call moved to a new buffer.
    Trace& trace_ = TraceState();
    bool checkStream_ = true;
};

} // namespace

TEST_F(TraceBounds, EventStartsANewBufferBelowNinetyFreeBytes)
{
    // One argument needs at most 22 + 10 = 32 bytes, yet room for 90 is asked for. At 89 the event
    // goes to a new buffer and the old length stays put; at 90 it lands in the same buffer.
    TraceBuf* buf = BufferWithFree(89);
    Event(TRACE_EV_THREAD_RUN, -1, nullptr, 1);
    EXPECT_NE(buf, trace_.buf);
    EXPECT_EQ(TRACE_BUF_DATA_SIZE - 89, buf->len);

    buf = BufferWithFree(90);
    Event(TRACE_EV_THREAD_RUN, -1, nullptr, 1);
    EXPECT_EQ(buf, trace_.buf);
    EXPECT_GT(buf->len, TRACE_BUF_DATA_SIZE - 90);
}

TEST_F(TraceBounds, SevenArgumentsNeedTheirOwnBound)
{
    checkStream_ = false; // no event of the stream has seven arguments
    // The largest value takes ten LEB128 bytes, seven bits in each, so every argument reaches its
    // worst case. Six of them stay under the general bound of 90 (82 bytes); seven are the first
    // count to pass it.
    const uint64_t big = UINT64_MAX;
    // 22 + 10 x 7 = 92 bytes at most.
    TraceBuf* buf = BufferWithFree(91);
    Event(TRACE_EV_THREAD_RUN, -1, nullptr, big, big, big, big, big, big, big);
    EXPECT_NE(buf, trace_.buf);
    EXPECT_EQ(TRACE_BUF_DATA_SIZE - 91, buf->len);

    buf = BufferWithFree(92);
    Event(TRACE_EV_THREAD_RUN, -1, nullptr, big, big, big, big, big, big, big);
    EXPECT_EQ(buf, trace_.buf);
    EXPECT_LE(buf->len, TRACE_BUF_DATA_SIZE);
}

TEST_F(TraceBounds, FullStacksWithLargestIdsFitWhereverTheBufferEnds)
{
    // 15 frames of 5 + 10 + 10 + 5 bytes: 463 bytes with the record's head.
    std::vector<QvTraceStackFrame> frames(15, QvTraceStackFrame{UINT32_MAX, "f", "o", UINT32_MAX});
    QvStandIn_ScriptTraceStack(frames.data(), 15);
    // An id with its top bit set needs ten LEB128 bytes, as a 32-bit maximum needs five; small ids
    // would leave the record well short of its worst case.
    std::atomic_ref<uint64_t>(trace_.stringId).store(1ULL << 63);
    std::atomic_ref<uint64_t>(trace_.stackId).store(1ULL << 63);
    // Steps of seven from 300 to 1399 put the buffer's end before, inside and after the 463-byte
    // record, with the strings of its frames also in play.
    for (uint32_t freeBytes = 300; freeBytes < 1400; freeBytes += 7) {
        BufferWithFree(freeBytes);
        ASSERT_TRUE(TraceRecordStackEvent(QV_TraceStackId(), 15, nullptr)) << freeBytes;
        ASSERT_LE(trace_.buf->len, TRACE_BUF_DATA_SIZE);
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TraceBounds, StringLongerThanAnyBufferIsRefusedBeforeAFlush)
{
    TraceBuf* buf = BufferWithFree(100);
    const int32_t len = buf->len;
    std::string tooLong(TRACE_STRING_MAX + 1, 'x');
    // Zero is the refusal value. The unchanged pointer and length show that the size is tested
    // before room is sought; otherwise the 100 free bytes would have forced a useless flush.
    EXPECT_EQ(0u, TraceRecordStringEvent(tooLong.c_str()));
    EXPECT_EQ(buf, trace_.buf);
    EXPECT_EQ(len, buf->len);
    EXPECT_EQ(std::vector<std::string>{"the string is not meeting requirements in string event"},
              log_.Texts(TRACE_ERR_STRING));

    std::string longest(TRACE_STRING_MAX, 'y');
    std::atomic_ref<uint64_t>(trace_.stringId).store(1ULL << 63); // the largest id
    // One character fewer is accepted: it cannot fit the 100 bytes left, so it moves to a fresh
    // buffer and must fit there even behind a ten-byte id.
    EXPECT_NE(0u, TraceRecordStringEvent(longest.c_str()));
    EXPECT_NE(buf, trace_.buf);
    EXPECT_LE(trace_.buf->len, TRACE_BUF_DATA_SIZE);
}

TEST_F(TraceBounds, NullStringIsRefused)
{
    // Null shares its result and its log line with a string that is too long.
    EXPECT_EQ(0u, TraceRecordStringEvent(nullptr));
    EXPECT_EQ(std::vector<std::string>{"the string is not meeting requirements in string event"},
              log_.Texts(TRACE_ERR_STRING));
}

TEST_F(TraceBounds, DepthOutsideOneToFifteenRecordsNoStack)
{
    for (int32_t depth : {0, -2, 16, 100}) {
        const uint64_t stackId = trace_.stackId;
        const int32_t from = trace_.buf->len;
        // A last tick far ahead of the counter pins the time step at 1, so the event's bytes can
        // be compared exactly. The final byte is the argument 9, with no stack id after it.
        trace_.buf->lastTicks = 1ULL << 62;
        Event(TRACE_EV_THREAD_RUN, depth, nullptr, 9);
        EXPECT_EQ((std::vector<uint8_t>{0x08, 0x01, 0x01, 0x09}),
                  std::vector<uint8_t>(trace_.buf->data + from, trace_.buf->data + trace_.buf->len))
            << depth;
        // An unchanged counter means that no stack id was drawn and then dropped.
        EXPECT_EQ(stackId, trace_.stackId) << depth;
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TraceBounds, ArgumentCountsTheCountByteCannotHoldAreRefused)
{
    const struct {
        int32_t depth;
        // A stack id is one more argument, so 255 with depth 10 would become 256, one past what a
        // byte holds. Negative counts are refused with or without a stack.
        int32_t count;
    } cases[] = {{-1, -1}, {-1, 256}, {10, 255}, {10, -3}};
    for (const auto& c : cases) {
        const int32_t from = trace_.buf->len;
        // No arguments follow the count, so the refusal has to come before any of them is read.
        QV_ScheduleTraceEvent(TRACE_EV_THREAD_RUN, c.depth, nullptr, c.count);
        EXPECT_EQ(from, trace_.buf->len) << c.count;
    }
    EXPECT_EQ(4u, log_.Texts(TRACE_ERR_EVENT_ARGS).size());
}

TEST_F(TraceBounds, WalkerGivingNoneOrSixteenFramesRecordsNoStack)
{
    // Sixteen frames are one more than a stack may have; the array really holds them, so the
    // larger count stays within it.
    std::vector<QvTraceStackFrame> frames(16, QvTraceStackFrame{1, "f", "o", 1});
    for (int32_t count : {0, 16}) {
        QvStandIn_ScriptTraceStack(frames.data(), count);
        // Each pass compares the whole list of stack errors, so lines from the pass before must
        // go.
        log_.Clear();
        const uint64_t strings = trace_.stringId;
        Event(TRACE_EV_THREAD_CREATE, 10, nullptr, 4);
        EXPECT_EQ((std::vector<std::string>{"get QVThread StackTrace failed", "get QVThread StackTrace id failed"}),
                  log_.Texts(TRACE_ERR_STACK))
            << count;
        EXPECT_EQ(strings, trace_.stringId);
    }
}

TEST_F(TraceBounds, RuntimeLibraryFrameIsFileOneWithoutAString)
{
    QvTraceStackFrame frames[] = {{0x10, "QV_Fn", "libquorvel-runtime.so", 7}, {0x20, "main", "app", 9}};
    QvStandIn_ScriptTraceStack(frames, 2);
    trace_.buf->lastTicks = 1ULL << 62;
    const int32_t from = trace_.buf->len;
    // Both counters are read before the event, since the ids it draws start from these values.
    const uint64_t s = trace_.stringId;
    const uint64_t stackId = trace_.stackId;
    Event(TRACE_EV_THREAD_CREATE, 10, nullptr, 4);
    auto id = [](uint64_t v) { return std::to_string(v); };
    std::vector<std::string> lines = DecodeRecords(
        std::vector<uint8_t>(trace_.buf->data + from, trace_.buf->data + trace_.buf->len));
    for (std::string& line : lines) {
        line = line.substr(line.find(' ') + 1);
    }
    // The event comes first and already names the stack, whose strings and frames follow it. The
    // first frame reads 0x10:s:1:7, its library being the fixed file 1, so just three strings are
    // written and "app" gets s + 2.
    EXPECT_EQ(
        (std::vector<std::string>{
            "THREAD_CREATE dt=1 t=1 thread=4 stack=" + id(stackId), "string id=" + id(s) + " \"QV_Fn\"",
            "string id=" + id(s + 1) + " \"main\"", "string id=" + id(s + 2) + " \"app\"",
            "stack id=" + id(stackId) + " frames=2 0x10:" + id(s) + ":1:7 0x20:" + id(s + 1) + ":" + id(s + 2) + ":9"}),
        lines);
}

TEST_F(TraceBounds, FrameWithoutAFunctionNameDropsTheStack)
{
    QvTraceStackFrame frames[] = {{0x10, nullptr, "app", 7}};
    QvStandIn_ScriptTraceStack(frames, 1);
    Event(TRACE_EV_THREAD_CREATE, 10, nullptr, 4);
    // The failure climbs level by level: the null name is refused, its id comes back as 0, and the
    // stack is given up, each step logging its own line.
    EXPECT_EQ(std::vector<std::string>{"the string is not meeting requirements in string event"},
              log_.Texts(TRACE_ERR_STRING));
    EXPECT_EQ((std::vector<std::string>{"string id is 0", "get QVThread StackTrace id failed"}),
              log_.Texts(TRACE_ERR_STACK));
}

TEST_F(TraceBounds, RealStackStartsOutsideTheTraceLibrary)
{
    // No frames are scripted here, so the walk is real. The first string it writes takes the id
    // `s`, which ties the string record to the stack record below.
    const uint64_t s = trace_.stringId;
    const uint64_t stackId = trace_.stackId;
    Event(TRACE_EV_THREAD_CREATE, 3, nullptr, 4);
    std::vector<std::string> lines = DecodeRecords(
        std::vector<uint8_t>(trace_.buf->data, trace_.buf->data + trace_.buf->len));
    // The first frame is the core's QV_ScheduleTraceEvent, in the runtime library (file 1).
    std::string first = "\"QV_ScheduleTraceEvent\"";
    bool found = false;
    for (const std::string& line : lines) {
        // The space after the id keeps 7 from matching 70.
        if (line.find("string id=" + std::to_string(s) + " ") != std::string::npos) {
            EXPECT_NE(std::string::npos, line.find(first)) << line;
            found = true;
        }
        EXPECT_EQ(std::string::npos, line.find("libquorvel-trace.so")) << line;
        if (line.find(" stack id=" + std::to_string(stackId) + " ") != std::string::npos) {
            EXPECT_NE(std::string::npos, line.find(":" + std::to_string(s) + ":1:")) << line;
        }
    }
    // Without this, a buffer holding no such string would pass the loop unnoticed.
    EXPECT_TRUE(found);
}
