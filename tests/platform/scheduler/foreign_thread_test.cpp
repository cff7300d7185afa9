// A foreign OS thread adopted as a user thread and released again: it waits for a processor as
// a new thread does, runs as a user thread, and ends as one, without the runtime's hooks.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/src/QVThread/src/qvthread_key.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/platform/scheduler/trace_recorder.h"

using namespace Quorvel::Scheduler::Testing;

namespace {

// One counter serves the hooks of both kinds, so the test checks their sum: one call at creation
// and two at the end give 3.
std::atomic<int> gRuntimeHookCalls{0};

int CountingCreateHook()
{
    gRuntimeHookCalls.fetch_add(1);
    return 0;
}

void CountingDestructorHook(void*)
{
    gRuntimeHookCalls.fetch_add(1);
}

// Adding one instead of freeing anything turns the stored int into a count of clean-ups, so 0
// becomes 1 after a single release.
void ForgetValue(void* value)
{
    *static_cast<int*>(value) += 1;
}

} // namespace

TEST(SchedulerForeignThread, AnAdoptedThreadWaitsForAProcessorAndEndsAsAUserThread)
{
    QV_QVThreadSchdHookRegister(reinterpret_cast<QV_SchdHook>(CountingCreateHook), 1);
    QV_QVThreadSchdHookRegister(reinterpret_cast<QV_SchdHook>(CountingCreateHook), 2);
    QV_QVThreadDestructorHookRegister(CountingDestructorHook);
    gRuntimeHookCalls.store(0);
    static uint32_t key = 99;
    if (key == 99) {
        ASSERT_EQ(0, QVThreadKeyCreate(&key, ForgetValue));
    }
    TraceRecorder trace;
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<bool> holding{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> adopting{false};
    std::atomic<bool> adopted{false};
    int keyValue = 0;
    // The body spins without parking, so it keeps the processor and the adoption has to wait.
    QVThreadTask holder(schedule, [&] { // runs on the only processor until let go
        holding.store(true);
        SpinUntil("the test to let the processor go", [&] { return letGo.load(); });
    });
    SpinUntil("the holder to run", [&] { return holding.load(); });

    std::thread foreign([&] {
        adopting.store(true);
        // This call blocks until a processor is free. The flags set before and after it let the
        // test tell a started adoption from a finished one.
        QV_QVThread* self = QV_QVThreadAdoptForeign(schedule);
        ASSERT_NE(nullptr, self);
        adopted.store(true);
        EXPECT_EQ(self, QV_QVThreadSelf());
        EXPECT_EQ(1u, self->fromC);
        EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, self->state.load());
        // The refused second adoption must leave the first intact: the same thread goes on to set
        // a key and to release itself.
        EXPECT_EQ(nullptr, QV_QVThreadAdoptForeign(schedule)) << "already a user thread";
        EXPECT_EQ(0u, QV_QVThreadSetSpecificInner(key, &keyValue));
        EXPECT_EQ(0, QV_QVThreadReleaseForeign());
        EXPECT_EQ(nullptr, QV_QVThreadSelf());
        EXPECT_EQ(int{QV_SCHED_ERR_NOT_QVTHREAD}, QV_QVThreadReleaseForeign());
    });
    SpinUntil("the adoption to start", [&] { return adopting.load(); });
    // The pause gives an adoption that wrongly did not wait the time to show itself. A slow
    // machine cannot make the check below fail by mistake, since the processor stays taken until
    // letGo is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(adopted.load()) << "no processor is free while the holder runs";
    // This must come before the join, as the foreign thread cannot finish while the holder has the
    // processor.
    letGo.store(true);
    foreign.join();
    EXPECT_TRUE(adopted.load());
    holder.Wait();
    DeleteWhenEnded(schedule);

    EXPECT_EQ(1, keyValue) << "its keys are cleaned at the release";
    // The holder's create hook ran once and its end hooks twice; the adopted thread ran none.
    EXPECT_EQ(3, gRuntimeHookCalls.load());
    // Trace events, unlike the runtime's hooks, cover both threads: the holder and the adopted
    // one.
    EXPECT_EQ(2u, trace.Events(TRACE_EV_THREAD_CREATE).size());
    EXPECT_EQ(2u, trace.Events(TRACE_EV_THREAD_EXIT).size());
    QV_QVThreadSchdHookRegister(nullptr, 1);
    QV_QVThreadSchdHookRegister(nullptr, 2);
    QV_QVThreadDestructorHookRegister(nullptr);
}

TEST(SchedulerForeignThread, OnlyAnAdoptedThreadCanBeReleased)
{
    // A null schedule gives null and leaves the caller a plain thread, as the refused release on
    // the next line shows.
    EXPECT_EQ(nullptr, QV_QVThreadAdoptForeign(nullptr));
    EXPECT_EQ(int{QV_SCHED_ERR_NOT_QVTHREAD}, QV_QVThreadReleaseForeign());
    QV_Schedule* schedule = NewSchedule(1);
    {
        // Being a user thread is not enough: one started by the scheduler gets the same error as a
        // plain OS thread.
        QVThreadTask task(schedule, [] { EXPECT_EQ(int{QV_SCHED_ERR_NOT_QVTHREAD}, QV_QVThreadReleaseForeign()); });
    }
    DeleteWhenEnded(schedule);
}
