// vswscanf_s, vfwscanf_s, vwscanf_s and wscanf_s: argument checks, clearing for an empty
// wide buffer, streams and standard input.
#include <gtest/gtest.h>

#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/stream_capture.h"

using namespace QvTest;

TEST(VswscanfS, ScansAWideString)
{
    int number = 0;
    GuardedBuffer<wchar_t> word(8);
    GuardedBuffer<char> narrow(8);
    EXPECT_EQ(CallVswscanf(L" 12 abc de", L"%d %ls %s", &number, word.data(), size_t{8}, narrow.data(), size_t{8}), 3);
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(word.Holds(L"abc"));
    EXPECT_TRUE(narrow.Holds("de"));
    EXPECT_TRUE(word.GuardsIntact());
    EXPECT_TRUE(narrow.GuardsIntact());
}

TEST(VswscanfS, EmptyBufferClearsTheTextDestinations)
{
    int number = 3;
    GuardedBuffer<wchar_t> word(8);
    GuardedBuffer<char> narrow(8);
    EXPECT_EQ(CallVswscanf(L"", L"%d %ls %s", &number, word.data(), size_t{8}, narrow.data(), size_t{8}), -1);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(word[0], L'\0');
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_TRUE(word.GuardsIntact());
    EXPECT_TRUE(narrow.GuardsIntact());
}

TEST(VswscanfS, NullArgumentsTouchNothing)
{
    int number = 3;
    EXPECT_EQ(CallVswscanf(nullptr, L"%d", &number), -1);
    EXPECT_EQ(CallVswscanf(L"4", nullptr, &number), -1);
    EXPECT_EQ(number, 3);
}

TEST(VswscanfS, FailuresGiveMinusOneOrTheCount)
{
    int a = 0, b = 0;
    EXPECT_EQ(CallVswscanf(L"   ", L"%d", &a), -1);
    EXPECT_EQ(CallVswscanf(L"x", L"%d", &a), 0);
    EXPECT_EQ(CallVswscanf(L"8 x", L"%d %d", &a, &b), 1);
    EXPECT_EQ(CallVswscanf(L"8", L"%n", &a), -1);
    EXPECT_EQ(a, 8);
}

TEST(VfwscanfS, ReadsAStream)
{
    TempInput input("31 words");
    int number = 0;
    GuardedBuffer<wchar_t> word(4);
    EXPECT_EQ(CallVfwscanf(input.stream(), L"%d %3ls", &number, word.data(), size_t{4}), 2);
    EXPECT_EQ(number, 31);
    EXPECT_TRUE(word.Holds(L"wor"));
    EXPECT_TRUE(word.GuardsIntact());
    GuardedBuffer<wchar_t> rest(8);
    EXPECT_EQ(CallVfwscanf(input.stream(), L"%ls", rest.data(), size_t{8}), 1);
    EXPECT_TRUE(rest.Holds(L"ds"));
    EXPECT_EQ(CallVfwscanf(input.stream(), L"%d", &number), -1);
}

TEST(VfwscanfS, NullArguments)
{
    int number = 0;
    EXPECT_EQ(CallVfwscanf(nullptr, L"%d", &number), -1);
    TempInput input("1");
    EXPECT_EQ(CallVfwscanf(input.stream(), nullptr, &number), -1);
    EXPECT_EQ(number, 0);
}

TEST(VfwscanfS, StandardInputStreamReadsStandardInput)
{
    FeedStdin("17 18\n", true);
    int a = 0, b = 0;
    EXPECT_EQ(CallVfwscanf(stdin, L"%d", &a), 1);
    EXPECT_EQ(CallVwscanf(L"%d", &b), 1); // the same stream, continuing after the first field
    EXPECT_EQ(a, 17);
    EXPECT_EQ(b, 18);
}

TEST(VwscanfS, ReadsStandardInputUntilItsEnd)
{
    FeedStdin("5 six\n", true);
    int number = 0;
    GuardedBuffer<wchar_t> word(4);
    EXPECT_EQ(CallVwscanf(L"%d%ls", &number, word.data(), size_t{4}), 2);
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(word.Holds(L"six"));
    EXPECT_EQ(CallVwscanf(L"%d", &number), -1);
    EXPECT_EQ(CallVwscanf(nullptr), -1);
}

TEST(WscanfS, ForwardsToStandardInput)
{
    FeedStdin("9 10", true);
    int a = 0, b = 0;
    EXPECT_EQ(wscanf_s(L"%d %d", &a, &b), 2);
    EXPECT_EQ(a * b, 90);
}
