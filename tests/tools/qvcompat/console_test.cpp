// Console lines: prefixes, pieces in order, the stream each goes to.
#include <gtest/gtest.h>

#include "tests/support/stream_capture.h"
#include "tools/qvcompat/console.h"

namespace {

using QvTest::CaptureOutput;

TEST(ConsoleTest, ErrorLinesTakeOneToThreePieces)
{
    // Pieces are joined with no separator, so spaces and punctuation belong to the caller. The
    // newline is added once, and empty pieces still give a full line with its prefix.
    auto c = CaptureOutput([] {
        PrintError("one");
        PrintError("Argument: ", "--old");
        PrintError("Argument: ", "--old", ", used more than once!");
        PrintError("", "");
    });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err,
              "\x1b[31merror\x1b[0m: one\n"
              "\x1b[31merror\x1b[0m: Argument: --old\n"
              "\x1b[31merror\x1b[0m: Argument: --old, used more than once!\n"
              "\x1b[31merror\x1b[0m: \n");
}

TEST(ConsoleTest, InfoLineGoesToStandardOutput)
{
    auto c = CaptureOutput([] { PrintInfo("Check the import paths."); });
    EXPECT_EQ(c.out, "\x1b[32minfo\x1b[0m: Check the import paths.\n");
    EXPECT_EQ(c.err, "");
}

TEST(ConsoleTest, UsageAndVersionGoToStandardOutput)
{
    // The version must be printed first, because the check below looks for it at the very start of
    // the output.
    auto c = CaptureOutput([] {
        PrintVersion();
        PrintUsage();
    });
    EXPECT_EQ(c.err, "");
    // The text after "Quorvel Compiler: " is not compared here.
    EXPECT_EQ(c.out.rfind("Quorvel Compliance: 1.3.0-alpha.06\nQuorvel Compiler: ", 0), 0u);
    // Two version lines plus twelve usage lines.
    EXPECT_EQ(std::count(c.out.begin(), c.out.end(), '\n'), 14);
}

} // namespace
