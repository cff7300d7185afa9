// VRT_Sleep on a user thread: 0 and less yield the processor, more parks on the timer.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/vrt_sleep.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/platform/scheduler/trace_recorder.h"

using namespace Quorvel::Scheduler::Testing;

TEST(VrtSleep, NothingOrLessYieldsAndMoreSleepsOnTheTimer)
{
    struct Case {
        int64_t ns;
        bool onTimer;
    };
    const Case cases[] = {{0, false}, {-5, false}, {INT64_MIN, false}, {1, true}, {1000 * 1000, true}};
    QV_Schedule* schedule = NewSchedule(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ns);
        TraceRecorder recorder;
        std::atomic<bool> otherRan{false};
        uint64_t sleeperId = 0;
        {
            // One processor: the sleeper's loop ends only when it lets the other thread run.
            QVThreadTask sleeper(schedule, [&] {
                sleeperId = QV_QVThreadGetId(QV_QVThreadSelf());
                QVThreadTask other(schedule, [&] { otherRan = true; });
                while (!otherRan.load()) {
                    EXPECT_EQ(0, VRT_Sleep(c.ns));
                }
            });
        }
        int sleeps = 0;
        for (const TraceRecord& record : recorder.Events(TRACE_EV_BLOCK_SLEEP)) {
            sleeps += record.args == std::vector<uint64_t>{sleeperId} ? 1 : 0;
        }
        EXPECT_EQ(c.onTimer, sleeps > 0);
    }
    DeleteWhenEnded(schedule);
}
