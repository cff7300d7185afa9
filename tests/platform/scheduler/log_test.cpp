// The runtime log: capture, enable flag, level filter, sink format and the fatal route.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "tests/support/stream_capture.h"

using namespace Quorvel::Scheduler;

namespace {

// The sink is a plain function, so it collects its lines here. There is no lock, because the test
// using it logs from its own thread only.
std::vector<std::string> gSunk;

void Sink(int, const char* line)
{
    gSunk.emplace_back(line);
}

class SchedulerLog : public ::testing::Test {
protected:
    // The log's settings are process-wide. Restoring them here, and not at the end of each test,
    // also covers a test that a failed ASSERT left early.
    void TearDown() override { QV_LogRegister(nullptr, true, LOG_LEVEL_INFO); }
};

} // namespace

TEST_F(SchedulerLog, CaptureKeepsEveryField)
{
    LogCapture capture;
    errno = 42;
    QV_LogWrite(LOG_LEVEL_ERROR, 0x10090004, "/a/b/netpoll.cpp", 12, "netpoll wait failed, epfd: %d, maxevents: %d", 3,
                64);
    // Writing a line must not disturb errno, so that callers can log before they read it. This is
    // checked first, before another call could change the value.
    EXPECT_EQ(42, errno);
    auto lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(LOG_LEVEL_ERROR, lines[0].level);
    EXPECT_EQ(0x10090004u, lines[0].code);
    EXPECT_EQ("/a/b/netpoll.cpp", lines[0].file);
    EXPECT_EQ(12, lines[0].line);
    EXPECT_EQ("netpoll wait failed, epfd: 3, maxevents: 64", lines[0].text);
}

TEST_F(SchedulerLog, DisabledLogAndLowLevelsWriteNothing)
{
    QV_LogRegister(nullptr, true, LOG_LEVEL_ERROR);
    EXPECT_FALSE(QV_LogInfoWritable());
    LogCapture capture;
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "progress");
    QV_SCHED_LOG(LOG_LEVEL_ERROR, 5, "kept");
    // The level is lowered while the log is switched off, so the loss of the fatal line below can
    // only come from the enable flag.
    QV_LogRegister(nullptr, false, LOG_LEVEL_DEBUG);
    EXPECT_EQ(0, QV_GLogEnable);
    QV_SCHED_LOG(LOG_LEVEL_FATAL, 5, "dropped");
    auto lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("kept", lines[0].text);
    // The macro records the path the compiler was given, which depends on the build, so only the
    // last part is compared.
    EXPECT_EQ("log_test.cpp", BaseName(lines[0].file));
}

TEST_F(SchedulerLog, SinkReceivesOneFormattedLine)
{
    gSunk.clear();
    QV_LogRegister(Sink, true, LOG_LEVEL_INFO);
    EXPECT_TRUE(QV_LogInfoWritable());
    QV_LogWrite(LOG_LEVEL_ERROR, 0x10040201, "dir/qvthread_key.cpp", 7, "qvthread key count %u exceeds max %u", 10u,
                9u);
    ASSERT_EQ(1u, gSunk.size());
    // The line is built from the level's letter, the code in hex, the file without its directory,
    // the line number and the formatted text. The capture, by contrast, keeps the full path.
    EXPECT_EQ("E 0x10040201 qvthread_key.cpp:7 qvthread key count 10 exceeds max 9", gSunk[0]);
}

TEST_F(SchedulerLog, LinesReachStandardErrorOnlyOutsideACapture)
{
    auto written = QvTest::CaptureOutput([] {
        {
            // The inner block ends the capture before the second write. Comparing the whole error
            // output then shows that the captured line did not leak into it.
            LogCapture capture;
            QV_LogWrite(LOG_LEVEL_WARNING, 0x10090001, "a/netpoll.cpp", 3, "kept");
            EXPECT_EQ(std::vector<std::string>{"kept"}, capture.Texts());
        }
        QV_LogWrite(LOG_LEVEL_WARNING, 0x10090001, "a/netpoll.cpp", 4, "written");
    });
    EXPECT_EQ("W 0x10090001 netpoll.cpp:4 written\n", written.err);
}

TEST_F(SchedulerLog, FatalLinesGoToTheSystemLogWhenTheRuntimeLogIsOff)
{
    const std::vector<std::string> line = {"qvthread key count 12 exceeds max 9"};
    const std::vector<std::string> none;
    for (bool runtimeLogOn : {false, true}) {
        SCOPED_TRACE(runtimeLogOn);
        QV_LogRegister(nullptr, runtimeLogOn, LOG_LEVEL_INFO);
        LogCapture runtime;
        // Both captures are active at once, so each pass shows that the line reached one log and
        // also that it missed the other.
        Quorvel::Vexlog::LogCapture system;
        QV_SCHED_LOG_FATAL(0x10040201, "qvthread key count %u exceeds max %u", 12u, 9u);
        // These are ASSERTs because the code below reads element 0, which does not exist if the
        // line went the wrong way.
        ASSERT_EQ(runtimeLogOn ? line : none, runtime.Texts());
        ASSERT_EQ(runtimeLogOn ? none : line, system.Texts());
        if (runtimeLogOn) {
            EXPECT_EQ(LOG_LEVEL_FATAL, runtime.Lines()[0].level);
            EXPECT_EQ(0x10040201u, runtime.Lines()[0].code);
        } else {
            EXPECT_EQ(LOG_LEVEL_FATAL, system.Lines()[0].level);
        }
    }
}
