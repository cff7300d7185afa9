// Eight processors writing 10^5 events each while a reader drains the full buffers: the stream
// checks, every event arrives, and the fixed string and stacks are there.
#include <gtest/gtest.h>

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
