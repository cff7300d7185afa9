// The runtime's further scheduler hooks: the log sink's levels, the no-access safepoint page,
// runtime threads.
#include <gtest/gtest.h>

#include "platform/runtime/logger.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/scheduler/scheduler.h"
#include "tests/platform/scheduler/qvthread_runner.h"

using namespace VorneRuntime;

// Checks hooks the runtime provides to the scheduler: the log sink's level mapping, the test for
// runtime threads and the safepoint page. Log lines are read back through a LogCapture, the thread
// test is asked both here and inside a user thread, and the page is touched only in a child
// process.
TEST(RuntimeHooks, DumpLogWritesTheLineAtTheMatchingLevel)
{
    struct Case {
        int schedulerLevel;
        RTLogLevel runtimeLevel;
    };
    // A fatal scheduler line maps to RTLOG_ERROR, since logging it at RTLOG_FATAL would abort the
    // process.
    const Case cases[] = {
        {LOG_LEVEL_DEBUG, RTLOG_DEBUG},
        {LOG_LEVEL_INFO, RTLOG_INFO},
        {LOG_LEVEL_WARNING, RTLOG_WARNING},
        {LOG_LEVEL_ERROR, RTLOG_ERROR},
        {LOG_LEVEL_FATAL, RTLOG_ERROR},
        {0, RTLOG_DEBUG},
        {4, RTLOG_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schedulerLevel);
        LogCapture capture;
        VRT_DumpLog(c.schedulerLevel, "E 0x100d0006 waitqueue.cpp:12 timer's ptr is wrong");
        auto lines = capture.Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.runtimeLevel, lines[0].level);
        EXPECT_EQ("E 0x100d0006 waitqueue.cpp:12 timer's ptr is wrong", lines[0].text);
    }
}

TEST(RuntimeHooks, StopGCWorkAndRuntimeThreads)
{
    VRT_StopGCWork();
    EXPECT_TRUE(IsRuntimeThread());
    QV_Schedule* schedule = Quorvel::Scheduler::Testing::NewSchedule(1);
    // Starts as true, so the false expected below also proves that the task ran.
    bool onUserThread = true;
    {
        Quorvel::Scheduler::Testing::QVThreadTask task(schedule, [&] { onUserThread = IsRuntimeThread(); });
    }
    EXPECT_FALSE(onUserThread);
    Quorvel::Scheduler::Testing::DeleteWhenEnded(schedule);
}

TEST(RuntimeHooksDeathTest, TheSafepointPageHasNoAccess)
{
    void* page = VRT_GetSafepointProtectedPage();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(page, VRT_GetSafepointProtectedPage());
    // The volatile access keeps the read from being dropped although its value is unused.
    EXPECT_DEATH((void)*static_cast<volatile char*>(page), "");
}
