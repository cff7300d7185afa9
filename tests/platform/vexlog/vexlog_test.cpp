// The system log stand-in: formatting, capture and the line on standard error.
#include <gtest/gtest.h>

#include "platform/vexlog/vexlog.h"
#include "tests/support/stream_capture.h"

// Checks that VexlogWrite formats a line and sends it to a live LogCapture, or to standard error
// with its level in brackets when there is none.
TEST(Vexlog, CapturesFormattedLinesWithTheirLevel)
{
    Quorvel::Vexlog::LogCapture capture;
    // Returns the length of the text, "count 10/9"; the null format below gives -1 and leaves no
    // line.
    EXPECT_EQ(10, VexlogWrite(7, "count %u/%d", 10u, 9));
    EXPECT_EQ(-1, VexlogWrite(5, nullptr));
    auto lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(7, lines[0].level);
    EXPECT_EQ("count 10/9", lines[0].text);
}

TEST(Vexlog, LinesReachStandardErrorOnlyOutsideACapture)
{
    auto written = QvTest::CaptureOutput([] {
        {
            Quorvel::Vexlog::LogCapture capture;
            VexlogWrite(5, "kept");
            EXPECT_EQ(std::vector<std::string>{"kept"}, capture.Texts());
        }
        VexlogWrite(5, "written %d", 2);
    });
    EXPECT_EQ("vexlog[5] written 2\n", written.err);
}
