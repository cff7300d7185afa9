// gets_s reading standard input through a pipe: line ends removed, long lines in pieces,
// end of file, and refused arguments.
#include <gtest/gtest.h>

#include <string>

#include "edgeguard/edgeguard.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/stream_capture.h"

using namespace QvTest;

TEST(GetsS, RemovesCarriageReturnAndLineFeed)
{
    FeedStdin("abc\r\nnext\n");
    GuardedBuffer<char> buf(16);
    EXPECT_EQ(gets_s(buf.data(), 16), buf.data());
    EXPECT_TRUE(buf.Holds("abc"));
    EXPECT_EQ(gets_s(buf.data(), 16), buf.data());
    EXPECT_TRUE(buf.Holds("next"));
    EXPECT_EQ(gets_s(buf.data(), 16), nullptr);
    EXPECT_TRUE(buf.GuardsIntact());
}

TEST(GetsS, RemovesOnlyTheTrailingLineEnd)
{
    FeedStdin("a\rb\r\r\n\r\n");
    GuardedBuffer<char> buf(16);
    EXPECT_EQ(gets_s(buf.data(), 16), buf.data());
    EXPECT_TRUE(buf.Holds("a\rb"));
    EXPECT_EQ(gets_s(buf.data(), 16), buf.data());
    EXPECT_TRUE(buf.Holds(""));
}

TEST(GetsS, DeliversALongLineInPieces)
{
    FeedStdin("abcdefghij\nk\n");
    GuardedBuffer<char> buf(4);
    const char* pieces[] = {"abc", "def", "ghi", "j", "k"};
    for (const char* piece : pieces) {
        SCOPED_TRACE(piece);
        ASSERT_EQ(gets_s(buf.data(), 4), buf.data());
        EXPECT_TRUE(buf.Holds(piece));
        EXPECT_TRUE(buf.GuardsIntact());
    }
    EXPECT_EQ(gets_s(buf.data(), 4), nullptr);
}

TEST(GetsS, LastLineWithoutLineEnd)
{
    FeedStdin("tail");
    GuardedBuffer<char> buf(16);
    EXPECT_EQ(gets_s(buf.data(), 16), buf.data());
    EXPECT_TRUE(buf.Holds("tail"));
    EXPECT_EQ(gets_s(buf.data(), 16), nullptr);
}

TEST(GetsS, EndOfFileBeforeAnyCharacter)
{
    FeedStdin("");
    GuardedBuffer<char> buf(16);
    EXPECT_EQ(gets_s(buf.data(), 16), nullptr);
    EXPECT_TRUE(buf.GuardsIntact());
}

TEST(GetsS, RefusedArgumentsLeaveBufferAndInputAlone)
{
    FeedStdin("kept\n");
    GuardedBuffer<char> buf(16);
    EXPECT_EQ(gets_s(nullptr, 16), nullptr);
    EXPECT_EQ(gets_s(buf.data(), 0), nullptr);
    EXPECT_EQ(gets_s(buf.data(), 0x80000000), nullptr);
    EXPECT_TRUE(buf.Untouched());
    EXPECT_EQ(gets_s(buf.data(), 16), buf.data());
    EXPECT_TRUE(buf.Holds("kept"));
}

TEST(GetsS, CapacityOneHoldsOnlyTheTerminator)
{
    FeedStdin("ab\n");
    GuardedBuffer<char> buf(1);
    EXPECT_EQ(gets_s(buf.data(), 1), buf.data());
    EXPECT_TRUE(buf.Holds(""));
    EXPECT_TRUE(buf.GuardsIntact());
    GuardedBuffer<char> rest(8);
    EXPECT_EQ(gets_s(rest.data(), 8), rest.data()); // nothing was consumed
    EXPECT_TRUE(rest.Holds("ab"));
}
