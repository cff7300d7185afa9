// Runtime log: formatting, capture, threshold, fatal end and the check macros.
#include "platform/runtime/check.h"
#include "platform/runtime/logger.h"
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace VorneRuntime {
namespace {

// Drives the one process-wide logger through FormatLog and observes it from two sides: a
// LogCapture in scope collects lines as level and text, while CaptureOutput and EXPECT_DEATH look
// at what reaches standard error. A capture works by scope, so its lifetime decides which lines it
// gets. The level is shared state, so a test that changes it sets a level again before it ends.
TEST(RuntimeLogger, CaptureRecordsLevelsAndFormattedTexts)
{
    LogCapture capture;
    Logger::GetLogger().FormatLog(RTLOG_WARNING, true, "GC for %s: %zu", "heap", size_t{42});
    Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "The version %s is incorrect.", "1.2");
    Logger::GetLogger().FormatLog(RTLOG_DEBUG, true, "%s", std::string(1000, 'x').c_str());
    std::vector<LogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, RTLOG_WARNING);
    EXPECT_EQ(lines[0].text, "GC for heap: 42");
    EXPECT_EQ(lines[1].level, RTLOG_ERROR);
    EXPECT_EQ(lines[1].text, "The version 1.2 is incorrect.");
    EXPECT_EQ(lines[2].text, std::string(1000, 'x')); // longer than the first buffer
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(RuntimeLogger, NestedCapturesReceiveLinesInnermostFirst)
{
    LogCapture outer;
    Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "one");
    {
        LogCapture inner;
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "two");
        // While inner lives it takes the line alone. Its end hands later lines back to outer,
        // which therefore holds "one" and "three" but not "two".
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"two"});
    }
    Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "three");
    EXPECT_EQ(outer.Texts(), (std::vector<std::string>{"one", "three"}));
}

TEST(RuntimeLogger, ThresholdDecidesWhatReachesStandardError)
{
    Logger& logger = Logger::GetLogger();
    // The logger outlives this test, so the level is saved here and put back before the check.
    RTLogLevel saved = logger.GetLevel();
    logger.SetLevel(RTLOG_ERROR);
    std::string err = QvTest::CaptureOutput([&] {
                          logger.FormatLog(RTLOG_WARNING, true, "quiet");
                          logger.FormatLog(RTLOG_ERROR, true, "loud %d", 5);
                          // This text brings its own newline and the expected output shows just
                          // one after it, whereas "loud 5" has one added.
                          logger.FormatLog(RTLOG_FAIL, true, "with newline\n");
                      }).err;
    logger.SetLevel(saved);
    EXPECT_EQ(err, "loud 5\nwith newline\n");
}

TEST(RuntimeLogger, LinesFromManyThreadsAreKeptWhole)
{
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                Logger::GetLogger().FormatLog(RTLOG_WARNING, true, "thread %d line %d", t, i);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    std::vector<std::string> texts = capture.Texts();
    ASSERT_EQ(texts.size(), 8u * 200u);
    for (const std::string& text : texts) {
        // rfind with position 0 matches only at the start of the text, so a line that begins in
        // the middle of another one fails. The order between threads is left open.
        EXPECT_EQ(text.rfind("thread ", 0), 0u) << text;
    }
}

TEST(RuntimeLoggerDeathTest, FatalLineIsWrittenEvenWhileCapturedAndAborts)
{
    // The block runs in a child process, so the abort ends the child and the test goes on.
    EXPECT_DEATH(
        {
            LogCapture capture;
            Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "fatal %s", "end");
        },
        "^fatal end\n");
}

TEST(RuntimeLoggerDeathTest, CheckMacrosWriteTheConditionAsWritten)
{
    size_t bytes = 0;
    EXPECT_DEATH(VRT_CHECK(bytes > 0), "^Check failed: bytes > 0\n");
    void* loader = nullptr;
    // Raises the threshold before the child starts; the condition and the detail line must both
    // still come out.
    Logger::GetLogger().SetLevel(RTLOG_FAIL);
    EXPECT_DEATH(VRT_CHECK_DETAIL(loader != nullptr, "new loader fail"),
                 "^Check failed: loader != nullptr\nnew loader fail\n");
    Logger::GetLogger().SetLevel(RTLOG_ERROR);
    VRT_CHECK(bytes == 0); // a true condition logs nothing
}

} // namespace
} // namespace VorneRuntime
