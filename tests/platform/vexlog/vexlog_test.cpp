// The system log stand-in: formatting and capture.
#include <gtest/gtest.h>

#include "platform/vexlog/vexlog.h"

TEST(Vexlog, CapturesFormattedLinesWithTheirLevel)
{
    Quorvel::Vexlog::CaptureStart();
    EXPECT_EQ(10, VexlogWrite(7, "count %u/%d", 10u, 9));
    EXPECT_EQ(-1, VexlogWrite(5, nullptr));
    auto lines = Quorvel::Vexlog::CaptureStop();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(7, lines[0].level);
    EXPECT_EQ("count 10/9", lines[0].text);
    EXPECT_TRUE(Quorvel::Vexlog::CaptureStop().empty());
}
