// vsnprintf_s, vsnprintf_truncated_s, vsprintf_s and their variadic twins: results and the
// state of the destination for each path of their argument checks and engine results.
#include <gtest/gtest.h>

#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"

using namespace QvTest;

namespace {

enum class Dest { Untouched, Text };

struct FormatCase {
    const char* label;
    size_t destMax;
    size_t count;    // vsnprintf_s only
    size_t capacity; // the real size of the buffer behind dest
    bool nullDest;
    const char* format;
    int result;
    Dest dest;
    const char* text; // Dest::Text: what dest holds
};

constexpr size_t kHuge = 0x80000000;
const char* const kSix = "abcdef";

// Formats with the value 42 for every conversion the case's format may hold.
int RunVsnprintf(const FormatCase& c, char* dest)
{
    return CallVsnprintf(dest, c.destMax, c.count, c.format, 42);
}
int RunTruncated(const FormatCase& c, char* dest)
{
    return CallVsnprintfTruncated(dest, c.destMax, c.format, 42);
}
int RunVsprintf(const FormatCase& c, char* dest)
{
    return CallVsprintf(dest, c.destMax, c.format, 42);
}

template <class Run>
void Check(const FormatCase& c, Run run)
{
    SCOPED_TRACE(c.label);
    GuardedBuffer<char> buf(c.capacity);
    EXPECT_EQ(run(c, c.nullDest ? nullptr : buf.data()), c.result);
    EXPECT_TRUE(buf.GuardsIntact());
    if (c.dest == Dest::Untouched)
        EXPECT_TRUE(buf.Untouched());
    else
        EXPECT_TRUE(buf.Holds(c.text)) << "dest: " << std::string(buf.data(), c.capacity);
}

} // namespace

TEST(VsnprintfS, Table)
{
    const FormatCase cases[] = {
        {"destMax 0", 0, 3, 16, false, kSix, -1, Dest::Untouched, nullptr},
        {"destMax above the limit", kHuge, 3, 16, false, kSix, -1, Dest::Untouched, nullptr},
        {"null dest", 10, 3, 16, true, kSix, -1, Dest::Untouched, nullptr},
        {"count 0x7fffffff", 10, 0x7fffffff, 10, false, kSix, -1, Dest::Text, ""},
        {"count at the limit", 10, 0x7ffffffe, 10, false, kSix, 6, Dest::Text, kSix},
        {"null format", 10, 3, 10, false, nullptr, -1, Dest::Text, ""},
        {"count 3 cuts six characters", 10, 3, 10, false, kSix, -1, Dest::Text, "abc"},
        {"destMax 4 cannot hold six", 4, 10, 4, false, kSix, -1, Dest::Text, ""},
        {"two digits", 10, 9, 10, false, "%d", 2, Dest::Text, "42"},
        {"count fits exactly", 7, 6, 7, false, kSix, 6, Dest::Text, kSix},
        {"count one short", 7, 5, 7, false, kSix, -1, Dest::Text, "abcde"},
        {"count equal to destMax", 6, 6, 6, false, kSix, -1, Dest::Text, ""},
        {"count 0, empty text", 5, 0, 5, false, "", 0, Dest::Text, ""},
        {"count 0 cuts everything", 5, 0, 5, false, kSix, -1, Dest::Text, ""},
        {"destMax 1, empty text", 1, 5, 1, false, "", 0, Dest::Text, ""},
        {"%n refused", 10, 9, 10, false, "ab%n", -1, Dest::Text, ""},
        {"positional argument refused", 10, 9, 10, false, "%1$d", -1, Dest::Text, ""},
    };
    for (const auto& c : cases)
        Check(c, RunVsnprintf);
}

TEST(VsnprintfTruncatedS, Table)
{
    const FormatCase cases[] = {
        {"destMax 0", 0, 0, 16, false, kSix, -1, Dest::Untouched, nullptr},
        {"destMax above the limit", kHuge, 0, 16, false, kSix, -1, Dest::Untouched, nullptr},
        {"null dest", 10, 0, 16, true, kSix, -1, Dest::Untouched, nullptr},
        {"null format", 10, 0, 10, false, nullptr, -1, Dest::Text, ""},
        {"destMax 4 keeps three", 4, 0, 4, false, kSix, 3, Dest::Text, "abc"},
        {"fits exactly", 7, 0, 7, false, kSix, 6, Dest::Text, kSix},
        {"destMax 1 keeps none", 1, 0, 1, false, kSix, 0, Dest::Text, ""},
        {"two digits", 10, 0, 10, false, "%d", 2, Dest::Text, "42"},
        {"%n refused", 10, 0, 10, false, "%n", -1, Dest::Text, ""},
    };
    for (const auto& c : cases)
        Check(c, RunTruncated);
}

TEST(VsprintfS, Table)
{
    const FormatCase cases[] = {
        {"destMax 0", 0, 0, 16, false, kSix, -1, Dest::Untouched, nullptr},
        {"destMax above the limit", kHuge, 0, 16, false, kSix, -1, Dest::Untouched, nullptr},
        {"null dest", 10, 0, 16, true, kSix, -1, Dest::Untouched, nullptr},
        {"null format", 10, 0, 10, false, nullptr, -1, Dest::Text, ""},
        {"destMax 4 cannot hold six", 4, 0, 4, false, kSix, -1, Dest::Text, ""},
        {"one short of the terminator", 6, 0, 6, false, kSix, -1, Dest::Text, ""},
        {"fits exactly", 7, 0, 7, false, kSix, 6, Dest::Text, kSix},
        {"width and value", 10, 0, 10, false, "[%4d]", 6, Dest::Text, "[  42]"},
        {"%n refused", 10, 0, 10, false, "%hhn", -1, Dest::Text, ""},
    };
    for (const auto& c : cases)
        Check(c, RunVsprintf);
}

TEST(SnprintfS, ForwardsItsArguments)
{
    GuardedBuffer<char> buf(32);
    EXPECT_EQ(snprintf_s(buf.data(), 32, 31, "%s-%d-%lld", "ab", -3, 1LL << 40), 19);
    EXPECT_TRUE(buf.Holds("ab--3-1099511627776"));
    GuardedBuffer<char> cut(16);
    EXPECT_EQ(snprintf_s(cut.data(), 16, 4, "%s", "abcdef"), -1);
    EXPECT_TRUE(cut.Holds("abcd"));
    EXPECT_TRUE(cut.GuardsIntact());
}

TEST(SnprintfTruncatedS, ForwardsItsArguments)
{
    GuardedBuffer<char> buf(5);
    EXPECT_EQ(snprintf_truncated_s(buf.data(), 5, "%d:%s", 12, "xyz"), 4);
    EXPECT_TRUE(buf.Holds("12:x"));
    EXPECT_TRUE(buf.GuardsIntact());
}

TEST(SprintfS, FormatsOrRefuses)
{
    GuardedBuffer<char> buf(8);
    EXPECT_EQ(sprintf_s(buf.data(), 8, "%s=%u", "k", 77u), 4);
    EXPECT_TRUE(buf.Holds("k=77"));
    EXPECT_LT(sprintf_s(buf.data(), 8, "%s", "too long text"), 0);
    EXPECT_TRUE(buf.Holds(""));
    EXPECT_TRUE(buf.GuardsIntact());
}
