// The stream's bytes: LEB128 numbers, the header, events with and without a stack, string,
// stack and fixed-stack records and the footer, each compared with its golden bytes and decoded
// back with qvtrace's decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/runtime/trace_stack_walker.h"
#include "tests/runtime/src/QVThread/src/trace/trace_support.h"

using namespace Quorvel::TraceTesting;

namespace {

using Bytes = std::vector<uint8_t>;

// Far ahead of the counter: every delta in the buffer is then 1.
constexpr uint64_t FUTURE_TICKS = 1ULL << 62;

Bytes Since(const TraceBuf* buf, int32_t from)
{
    return Bytes(buf->data + from, buf->data + buf->len);
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The records' lines without their offsets.
std::vector<std::string> Fields(const std::vector<std::string>& lines)
{
    std::vector<std::string> fields;
    for (const std::string& line : lines) {
        // A line with no space is kept whole, because npos + 1 wraps round to 0.
        fields.push_back(line.substr(line.find(' ') + 1));
    }
    return fields;
}

// A trace written from this plain thread, so into the global buffer.
class TraceRecords : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session_.Started());
        buf_ = trace_.buf;
        ASSERT_NE(nullptr, buf_);
        buf_->lastTicks = FUTURE_TICKS;
        // Marked after the start, so whatever the start itself left in the buffer stays out of
        // Written().
        from_ = buf_->len;
    }
    void TearDown() override
    {
        // The frames a test scripts are locals of its body and are gone by now, so the script is
        // replaced before the stop runs.
        QvStandIn_ScriptTraceStack(nullptr, -1);
        ASSERT_TRUE(session_.Stop());
        // The golden bytes cover single records; this decodes the whole stream they ended up in,
        // so a record that breaks its surroundings fails here.
        auto checked = CheckStream(session_.Stream());
        EXPECT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
    }
    // Reads the buffer fetched in SetUp, so it must be called before the stop, and the test's
    // records must all fit in that one buffer.
    Bytes Written() const { return Since(buf_, from_); }

    TraceSession session_;
    Trace& trace_ = TraceState();
    TraceBuf* buf_ = nullptr;
    int32_t from_ = 0;
};

} // namespace

TEST(TraceEncoding, Leb128GoldenBytesDecodeBack)
{
    // The values sit at the edges of the encoding: seven bits a byte, lowest first, with the high
    // bit set while more follow. 300 gives 0x2C | 0x80 = 0xAC, then 300 >> 7 = 2. UINT64_MAX needs
    // ten bytes, nine with 63 bits and a last one with the remaining bit.
    const struct {
        uint64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    // A zeroed buffer of its own: the number writers need no running trace.
    auto* buf = static_cast<TraceBuf*>(calloc(1, sizeof(TraceBuf)));
    for (const auto& c : cases) {
        buf->len = 0;
        QV_TraceUint64(buf, c.value);
        EXPECT_EQ(c.bytes, Since(buf, 0)) << c.value;
        // As the one argument of a SYSCALL_EXIT event.
        EXPECT_EQ(std::vector<std::string>{"SYSCALL_EXIT dt=1 t=1 thread=" + std::to_string(c.value)},
                  Fields(DecodeRecords(Cat({0x11, 0x01, 0x01}, c.bytes))));
    }
    // A primitive that finds no room writes nothing.
    buf->len = TRACE_BUF_DATA_SIZE - 1;
    // One byte is left. 128 needs two, so it must not write half of itself; 7 then takes the byte
    // and 8 finds the buffer full.
    QV_TraceUint64(buf, 128);
    QV_TraceByte(buf, 7);
    QV_TraceByte(buf, 8);
    EXPECT_EQ(TRACE_BUF_DATA_SIZE, buf->len);
    EXPECT_EQ(7, buf->data[TRACE_BUF_DATA_SIZE - 1]);
    free(buf);
}

TEST(TraceEncoding, StreamOpensWithTheThirtyTwoByteHeader)
{
    TraceSession session;
    ASSERT_TRUE(session.Stop());
    const Bytes& stream = session.Stream();
    ASSERT_GE(stream.size(), 32u);
    // The name is 13 characters without a terminator, and 19 zero bytes fill it up to 32.
    Bytes header = Cat(Text("Quorvel trace"), Bytes(19, 0));
    EXPECT_EQ(header, Bytes(stream.begin(), stream.begin() + 32));
    EXPECT_EQ("0 header", DecodeLines(stream).front());
}

TEST_F(TraceRecords, EventWithoutStackCountsItsArguments)
{
    Event(TRACE_EV_THREAD_UNBLOCK, -1, nullptr, 5, 6);
    // The event, its argument count 2, the tick delta 1, then 5 and 6. Each value is below 128 and
    // so takes one byte.
    EXPECT_EQ((Bytes{0x0D, 0x02, 0x01, 0x05, 0x06}), Written());
    EXPECT_EQ(std::vector<std::string>{"THREAD_UNBLOCK dt=1 t=1 thread=5 at=6"}, Fields(DecodeRecords(Written())));
}

TEST_F(TraceRecords, SameTickEventsStillIncrease)
{
    Event(TRACE_EV_THREAD_RUN, -1, nullptr, 1);
    Event(TRACE_EV_THREAD_RUN, -1, nullptr, 2);
    EXPECT_EQ((Bytes{0x08, 0x01, 0x01, 0x01, 0x08, 0x01, 0x01, 0x02}), Written());
    EXPECT_EQ(FUTURE_TICKS + 2, buf_->lastTicks);
    // Asking for the difference is itself a step: with the clock behind lastTicks it returns 1 and
    // moves lastTicks on, from +2 to +3.
    EXPECT_EQ(1u, TraceGetTimeDiff(&trace_.buf));
    EXPECT_EQ(FUTURE_TICKS + 3, buf_->lastTicks);
}

TEST_F(TraceRecords, EventWithStackAddsItsIdAndAStackOfAtMostTheDepth)
{
    // Twelve frames walked, ten kept.
    std::vector<std::string> names;
    std::vector<QvTraceStackFrame> frames;
    for (int i = 0; i < 12; ++i) {
        names.push_back("f" + std::to_string(i));
        names.push_back("obj" + std::to_string(i) + ".so");
    }
    // A second loop, because the frames keep c_str() pointers into names. Growing the vector while
    // they are taken could move the strings and leave earlier frames dangling.
    for (int i = 0; i < 12; ++i) {
        frames.push_back({0x100u + i, names[2 * i].c_str(), names[2 * i + 1].c_str(), 10u + i});
    }
    QvStandIn_ScriptTraceStack(frames.data(), 12);
    const uint64_t stackId = trace_.stackId;
    const uint64_t firstString = trace_.stringId;
    // The golden bytes hold ids as single bytes, so they must stay below 128. The ten kept frames
    // use 20 string ids, firstString to firstString + 19.
    ASSERT_LT(stackId, 128u);
    ASSERT_LT(firstString + 20, 128u);
    Event(TRACE_EV_THREAD_UNBLOCK, 10, nullptr, 5, 6);

    Bytes written = Written();
    // The count is 3 for two arguments, because the stack id is counted as a further one and
    // follows them.
    EXPECT_EQ((Bytes{0x0D, 0x03, 0x01, 0x05, 0x06, static_cast<uint8_t>(stackId)}),
              Bytes(written.begin(), written.begin() + 6));
    std::vector<std::string> expected{"THREAD_UNBLOCK dt=1 t=1 thread=5 at=6 stack=" + std::to_string(stackId)};
    std::string stack = "stack id=" + std::to_string(stackId) + " frames=10";
    for (int i = 0; i < 10; ++i) {
        uint64_t function = firstString + 2 * i;
        expected.push_back("string id=" + std::to_string(function) + " \"" + names[2 * i] + "\"");
        expected.push_back("string id=" + std::to_string(function + 1) + " \"" + names[2 * i + 1] + "\"");
        char frame[64];
        snprintf(frame, sizeof(frame), " 0x%x:%llu:%llu:%d", 0x100 + i, static_cast<unsigned long long>(function),
                 static_cast<unsigned long long>(function + 1), 10 + i);
        stack += frame;
    }
    expected.push_back(stack);
    EXPECT_EQ(expected, Fields(DecodeRecords(written)));
    // The stack record: kind 3, 4 x 10 + 1, the id, 10 frames.
    size_t stackAt = written.size();
    // Starts behind the six bytes of the event. With no match stackAt keeps the stream's size,
    // which the assertion below catches.
    for (size_t i = 6; i < written.size(); ++i) {
        if (written[i] == 0x03 && written[i + 1] == 41 && written[i + 2] == stackId && written[i + 3] == 10) {
            stackAt = i;
        }
    }
    ASSERT_LT(stackAt, written.size());
    EXPECT_EQ((Bytes{0x80, 0x02, static_cast<uint8_t>(firstString), static_cast<uint8_t>(firstString + 1), 10}),
              Bytes(written.begin() + stackAt + 4, written.begin() + stackAt + 9));
}

TEST_F(TraceRecords, StringRecordIsItsIdLengthAndBytes)
{
    const uint64_t id = trace_.stringId;
    ASSERT_LT(id, 128u);
    // The id returned is the one the counter held before the call.
    EXPECT_EQ(id, TraceRecordStringEvent("abc"));
    EXPECT_EQ((Bytes{0x04, static_cast<uint8_t>(id), 0x03, 'a', 'b', 'c'}), Written());
    EXPECT_EQ(std::vector<std::string>{"string id=" + std::to_string(id) + " \"abc\""},
              Fields(DecodeRecords(Written())));
}

TEST_F(TraceRecords, FixedStackIsOneFrameInTheRuntimeFile)
{
    const uint64_t id = trace_.stringId;
    ASSERT_LT(id, 128u);
    ASSERT_TRUE(TraceRecordSpecialStackEvent(50, "QV_Park"));
    const uint8_t sid = static_cast<uint8_t>(id);
    EXPECT_EQ(Cat(Cat({0x04, sid, 0x07}, Text("QV_Park")), {0x03, 0x05, 50, 0x01, 0x00, sid, 0x01, 0x00}), Written());
    EXPECT_EQ((std::vector<std::string>{"string id=" + std::to_string(id) + " \"QV_Park\"",
                                        "stack id=50 frames=1 0x0:" + std::to_string(id) + ":1:0"}),
              Fields(DecodeRecords(Written())));
}

TEST_F(TraceRecords, FooterIsTheTickRateOrZeroWhenUndefined)
{
    // The rate is ticks x 10^9 / nanoseconds, cut to a whole number: 1 tick in 3 ns gives
    // 333333333.
    const struct {
        uint64_t ticks;
        uint64_t nanos;
        uint64_t rate;
    } cases[] = {
        {3000000000ULL, 1000000000ULL, 3000000000ULL},
        {1, 3, 333333333},
        {5, 0, 0},                      // no time passed
        {UINT64_MAX, 1, 0},             // beyond 64 bits
        {UINT64_MAX, 1000000000ULL, 0}, // 2^64 after rounding to double
    };
    // The cases overwrite the start values while the trace is still on, so they are put back for
    // the stop in TearDown.
    const uint64_t savedTicks = trace_.startTicks;
    const uint64_t savedNanos = trace_.startNanos;
    for (const auto& c : cases) {
        // Taken here and released inside TraceDumpFooter, which is why the lock is taken again
        // further down rather than still held.
        pthread_mutex_lock(&trace_.lock);
        trace_.startTicks = 100;
        // May wrap, which is harmless in unsigned arithmetic: for UINT64_MAX stopTicks becomes 99,
        // and 99 - 100 is UINT64_MAX again.
        trace_.stopTicks = 100 + c.ticks;
        trace_.startNanos = 7;
        trace_.stopNanos = 7 + c.nanos;
        int32_t length = 0;
        auto* chunk = static_cast<const uint8_t*>(TraceDumpFooter(&length));
        ASSERT_NE(nullptr, chunk);
        Bytes footer(chunk, chunk + length);
        Bytes expected{0x02, 0x00};
        // LEB128 written out by hand, so the expectation does not depend on the encoder under
        // test. 3000000000 becomes 80 BC C1 96 0B, and a rate of 0 still gives one zero byte.
        for (uint64_t v = c.rate;; v >>= 7) {
            expected.push_back(static_cast<uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
            if (v < 0x80) {
                break;
            }
        }
        EXPECT_EQ(expected, footer) << c.ticks << " ticks in " << c.nanos << " ns";
        EXPECT_EQ(std::vector<std::string>{"footer ticks_per_second=" + std::to_string(c.rate)},
                  Fields(DecodeRecords(footer)));
        // Undoes the footer: its buffer goes back to the free list and the flag is cleared, so
        // that the next case, and later the real stop, can write one.
        pthread_mutex_lock(&trace_.lock);
        TraceListPushHead(&trace_.freeBufHead, trace_.readerBuf);
        trace_.readerBuf = nullptr;
        trace_.footerWritten = false;
        pthread_mutex_unlock(&trace_.lock);
    }
    trace_.startTicks = savedTicks;
    trace_.startNanos = savedNanos;
}
