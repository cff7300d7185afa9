// Eight processors writing 10^5 events each while a reader drains the full buffers: the stream
// checks, every event arrives, and the fixed string and stacks are there. A stop racing eight
// busy writers loses and tears no record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "tests/runtime/src/QVThread/src/trace/trace_support.h"

using namespace Quorvel::TraceTesting;
using namespace Quorvel::Scheduler::Testing;

TEST(TraceThreads, EightProcessorsWithAConcurrentReader)
{
    constexpr int WRITERS = 8;
    constexpr int EVENTS = 100000;
    QV_Schedule* writers = NewSchedule(WRITERS);
    QV_Schedule* readers = NewSchedule(2);
    QV_TraceRegister();
    ASSERT_TRUE(QV_TraceStart(1));
    TempFile file("eight-processors");
    TraceReader reader(readers, file.Path());
    {
        std::vector<std::unique_ptr<QVThreadTask>> tasks;
        for (int w = 0; w < WRITERS; ++w) {
            tasks.push_back(std::make_unique<QVThreadTask>(writers, [w] {
                for (int i = 0; i < EVENTS; ++i) {
                    Event(TRACE_EV_SYSCALL_EXIT, -1, nullptr, w * EVENTS + i);
                    // Now and then the processor is given up, which hands over a waiting reader.
                    if (i % 20000 == 19999) {
                        QV_TimerSleep(100000);
                    }
                }
            }));
        }
    }
    ASSERT_TRUE(StopOnUserThread(writers));
    reader.Wait();
    EXPECT_GT(reader.ChunkSizes().size(), size_t{WRITERS});

    auto checked = CheckStream(file.Read());
    ASSERT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
    EXPECT_EQ(uint64_t{WRITERS * EVENTS}, checked->summary.ByEvent().at(TRACE_EV_SYSCALL_EXIT).count);
    EXPECT_EQ("libquorvel-runtime.so", checked->checker.Strings().at(1));
    for (uint64_t stack = 1; stack <= 6; ++stack) {
        EXPECT_EQ(1, checked->checker.Stacks().count(stack)) << stack;
    }
    DeleteWhenEnded(writers);
    DeleteWhenEnded(readers);
}

namespace {

// The first argument of every SYSCALL_EXIT event of a stream.
class ExitArguments : public Quorvel::QvTrace::RecordSink {
public:
    Quorvel::QvTrace::Status Event(const Quorvel::QvTrace::EventRecord& event) override
    {
        if (event.info->id == TRACE_EV_SYSCALL_EXIT && !event.Arguments().empty()) {
            values.push_back(event.Arguments()[0]);
        }
        return {};
    }
    std::vector<uint64_t> values;
};

} // namespace

// Writers number their events (writer << 32 | sequence) and write until the trace is off; the stop
// comes at a different moment every round. Each writer's events in the stream are exactly
// 0..n-1, n at least the count it had finished when the stop began: none lost, none twice, none
// torn (the stream checks), and none written after the stop.
TEST(TraceThreads, StopRacingEightWritersLosesNoRecord)
{
    constexpr int WRITERS = 8;
    constexpr int ROUNDS = 6;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QV_Schedule* writers = NewSchedule(WRITERS);
        QV_Schedule* others = NewSchedule(2);
        QV_TraceRegister();
        ASSERT_TRUE(QV_TraceStart(1));
        TempFile file("stop-racing-writers");
        TraceReader reader(others, file.Path());
        std::array<std::atomic<uint64_t>, WRITERS> done{};
        std::array<uint64_t, WRITERS> doneBeforeStop{};
        {
            std::vector<std::unique_ptr<QVThreadTask>> tasks;
            for (int w = 0; w < WRITERS; ++w) {
                tasks.push_back(std::make_unique<QVThreadTask>(writers, [w, &done] {
                    for (uint64_t i = 0; TraceLoad(TraceState().on) != 0; ++i) {
                        Event(TRACE_EV_SYSCALL_EXIT, -1, nullptr, static_cast<uint64_t>(w) << 32 | i);
                        done[w].store(i + 1);
                    }
                }));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300 * round + 50));
            for (int w = 0; w < WRITERS; ++w) {
                doneBeforeStop[w] = done[w].load();
            }
            ASSERT_TRUE(StopOnUserThread(others));
        }
        reader.Wait();
        std::vector<uint8_t> stream = file.Read();
        auto checked = CheckStream(stream);
        ASSERT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
        ExitArguments exits;
        ASSERT_TRUE(Quorvel::QvTrace::DecodeStream(stream, exits).ok);
        std::map<uint64_t, std::vector<uint64_t>> byWriter;
        for (uint64_t value : exits.values) {
            byWriter[value >> 32].push_back(value & 0xFFFFFFFFu);
        }
        for (int w = 0; w < WRITERS; ++w) {
            std::vector<uint64_t>& seen = byWriter[static_cast<uint64_t>(w)];
            std::sort(seen.begin(), seen.end());
            const uint64_t n = seen.size();
            EXPECT_GE(n, doneBeforeStop[w]) << "writer " << w;
            EXPECT_LE(n, done[w].load()) << "writer " << w;
            EXPECT_TRUE(n == 0 || seen.back() == n - 1) << "writer " << w << ": a gap or a repeat in " << n;
            EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << "writer " << w;
        }
        // A writer late for the stop wrote nothing after it: no buffer outside the stream.
        for (uint32_t p = 0; p < writers->processorNum; ++p) {
            EXPECT_EQ(nullptr, writers->processors[p]->traceBuf) << "processor " << p;
        }
        EXPECT_EQ(nullptr, TraceState().buf);
        DeleteWhenEnded(writers);
        DeleteWhenEnded(others);
    }
}
