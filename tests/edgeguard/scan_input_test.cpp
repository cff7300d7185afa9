// vsscanf_s, sscanf_s and fscanf_s: argument checks, clearing instead of scanning for an
// empty buffer, and the results the scanning callers rely on.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/stream_capture.h"

using namespace QvTest;

TEST(VsscanfS, NullBufferOrFormatTouchesNothing)
{
    int value = 7;
    GuardedBuffer<char> text(8);
    EXPECT_EQ(CallVsscanf(nullptr, "%d %s", &value, text.data(), size_t{8}), -1);
    EXPECT_EQ(CallVsscanf("5 x", nullptr, &value, text.data(), size_t{8}), -1);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(text.Untouched());
}

TEST(VsscanfS, EmptyBufferClearsTheTextDestinations)
{
    int value = 7;
    GuardedBuffer<char> text(8);
    GuardedBuffer<char> chars(4);
    EXPECT_EQ(CallVsscanf("", "%d %s %3c", &value, text.data(), size_t{8}, chars.data(), size_t{4}), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(chars[0], '\0');
    EXPECT_TRUE(text.GuardsIntact());
    EXPECT_TRUE(chars.GuardsIntact());
}

TEST(VsscanfS, TheCallersConversions)
{
    int i = 0;
    long l = 0;
    long long ll = 0;
    EXPECT_EQ(CallVsscanf("42", "%d", &i), 1);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(CallVsscanf("-42", "%ld", &l), 1);
    EXPECT_EQ(l, -42);
    EXPECT_EQ(CallVsscanf("1099511627776", "%lld", &ll), 1);
    EXPECT_EQ(ll, 1099511627776LL);
    EXPECT_EQ(CallVsscanf("7 cpu 12", "%*d %*s %lld", &ll), 1);
    EXPECT_EQ(ll, 12);
    EXPECT_EQ(CallVsscanf("x: 15", "%*c: %lld", &ll), 1);
    EXPECT_EQ(ll, 15);
}

TEST(VsscanfS, EngineFailuresBecomeMinusOne)
{
    int i = 3;
    EXPECT_EQ(CallVsscanf("abc", "%d", &i), 0); // a matching failure is a count
    EXPECT_EQ(CallVsscanf("   ", "%d", &i), -1);
    EXPECT_EQ(CallVsscanf("5", "%n", &i), -1);
    EXPECT_EQ(CallVsscanf("5", "%d", static_cast<int*>(nullptr)), -1);
    EXPECT_EQ(i, 3);
}

TEST(VsscanfS, SizedTextNeverOverruns)
{
    GuardedBuffer<char> word(4);
    EXPECT_EQ(CallVsscanf("abcdef", "%s", word.data(), size_t{4}), 0);
    EXPECT_EQ(word[0], '\0');
    EXPECT_TRUE(word.GuardsIntact());
    GuardedBuffer<char> fit(4);
    EXPECT_EQ(CallVsscanf("abc def", "%s", fit.data(), size_t{4}), 1);
    EXPECT_TRUE(fit.Holds("abc"));
    EXPECT_TRUE(fit.GuardsIntact());
}

TEST(SscanfS, CountsAssignedFields)
{
    int a = 0, b = 0;
    EXPECT_EQ(sscanf_s("1 2 3", "%d %*d %d", &a, &b), 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(sscanf_s("", "%d", &a), -1);
    EXPECT_EQ(sscanf_s(nullptr, "%d", &a), -1);
}

TEST(FscanfS, ReadsAStreamAndLeavesTheRest)
{
    TempInput input("10 20x rest");
    int a = 0, b = 0;
    EXPECT_EQ(fscanf_s(input.stream(), "%d %d", &a, &b), 2);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(std::fgetc(input.stream()), 'x'); // the look-ahead went back to the stream
    char word[8];
    EXPECT_EQ(fscanf_s(input.stream(), "%s", word, sizeof word), 1);
    EXPECT_STREQ(word, "rest");
    EXPECT_EQ(fscanf_s(input.stream(), "%d", &a), -1);
}

TEST(FscanfS, RefusesNullArguments)
{
    int a = 0;
    EXPECT_EQ(fscanf_s(nullptr, "%d", &a), -1);
    TempInput input("1");
    EXPECT_EQ(fscanf_s(input.stream(), nullptr, &a), -1);
    EXPECT_EQ(a, 0);
}

TEST(FscanfS, StandardInput)
{
    FeedStdin("5 6\n");
    int a = 0, b = 0;
    EXPECT_EQ(fscanf_s(stdin, "%d%d", &a, &b), 2);
    EXPECT_EQ(a + b, 11);
}
