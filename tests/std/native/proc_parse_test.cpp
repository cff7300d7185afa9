// The /proc parsers on crafted contents: stat lines, the boot time, NUL-separated entries and
// command lines.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/proc_parse.h"
#include "std/native/string_array.h"
#include "tests/std/native/process_support.h"

namespace {

using namespace Quorvel::Native;
using NativeTest::StringsOf;

// A stat line with the given name, the times in fields 14, 15 and 22, and `tail` after field 22.
std::string StatLine(const std::string& name, const std::string& user, const std::string& system,
                     const std::string& start, const std::string& tail = " 0 0 0\n")
{
    // The leading 4242 is field 1, the name in parentheses field 2 and S field 3. Ten fillers take
    // fields 4 to 13, so user and system land in 14 and 15, and six more fillers put start in 22.
    // Adding or dropping a filler would shift every expected time. The name goes in unescaped, as
    // the awkward-name cases need.
    return "4242 (" + name + ") S 1 4242 4242 0 -1 4194560 120 0 0 0 " + user + " " + system + " 0 0 20 -5 1 0 " +
        start + tail;
}

// A name may itself hold blanks and parentheses, so only the last closing parenthesis ends it.
// With "x) R 1" the line begins "4242 (x) R 1) S 1"; stopping at the first one would take R for
// the state and read the times two fields too early. The numeric limit is tried on both sides:
// 18446744073709551615 is the largest 64-bit value and parses, one more must fail.
TEST(ProcStat, Fields)
{
    struct Case {
        const char* name;
        std::string line;
        std::optional<ProcStatTimes> times;
    } cases[] = {
        {"plain name", StatLine("cat", "7", "3", "65229"), ProcStatTimes{7, 3, 65229}},
        {"blank in the name", StatLine("a b", "7", "3", "9"), ProcStatTimes{7, 3, 9}},
        {"closing parenthesis in the name", StatLine("x) R 1", "7", "3", "9"), ProcStatTimes{7, 3, 9}},
        {"only parentheses", StatLine(") ) (", "1", "2", "3"), ProcStatTimes{1, 2, 3}},
        {"line feed in the name", StatLine("a\nb", "1", "2", "3"), ProcStatTimes{1, 2, 3}},
        {"empty name", StatLine("", "1", "2", "3"), ProcStatTimes{1, 2, 3}},
        {"start time beyond 32 bits", StatLine("big", "4294967296", "5000000000", "18446744073709551615"),
         ProcStatTimes{4294967296ULL, 5000000000ULL, 18446744073709551615ULL}},
        {"ends after field 22", StatLine("short", "1", "2", "3", ""), ProcStatTimes{1, 2, 3}},
        {"ends before field 22", "1 (x) S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0", std::nullopt},
        {"no parenthesis", "1 x S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3", std::nullopt},
        {"letter in a number", StatLine("x", "1a", "2", "3"), std::nullopt},
        {"negative time", StatLine("x", "-1", "2", "3"), std::nullopt},
        {"time beyond 64 bits", StatLine("x", "1", "2", "18446744073709551616"), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a value written before a failed parse gave up would show.
        ProcStatTimes times{99, 99, 99};
        bool parsed = ParseProcStat(c.line.data(), c.line.size(), &times);
        // Fatal on a mismatch, because the branch below dereferences the expected times whenever
        // the parse succeeded.
        ASSERT_EQ(parsed, c.times.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(times.userTicks, c.times->userTicks) << c.name;
            EXPECT_EQ(times.systemTicks, c.times->systemTicks) << c.name;
            EXPECT_EQ(times.startTicks, c.times->startTicks) << c.name;
        } else {
            EXPECT_EQ(times.userTicks, 99u) << c.name << ": untouched on failure";
        }
    }
}

TEST(ProcStat, ReadsNoFurtherThanItsSize)
{
    // The buffer holds more after `size`; a parser that read on would see field 22.
    std::string line = StatLine("x", "1", "2", "3");
    // The tail holds only zeros, so the last " 3 " is field 22. The size passed below, cut + 1,
    // keeps the blank before it but not the digit.
    size_t cut = line.rfind(" 3 ");
    ProcStatTimes times;
    EXPECT_FALSE(ParseProcStat(line.data(), cut + 1, &times));
}

// The seconds must still fit a signed 64-bit count once turned into milliseconds: 9223372036854775
// * 1000 is just below the maximum, and one second more exceeds it. The key must match whole, so
// "btimer" is not taken for it.
TEST(ProcStat, BootTime)
{
    struct Case {
        const char* name;
        std::string data;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"among other lines", "cpu  1 2 3\nintr 5 6\nbtime 1798328947\nprocesses 9\n", 1798328947},
        {"first line, no line feed", "btime 12", 12},
        {"missing", "cpu 1\nctxt 2\n", std::nullopt},
        {"no number", "btime \n", std::nullopt},
        {"not a number", "btime x1\n", std::nullopt},
        {"other key with the same start", "btimer 5\n", std::nullopt},
        {"too large for milliseconds", "btime 9223372036854776\n", std::nullopt},
        {"largest", "btime 9223372036854775\n", 9223372036854775},
    };
    for (const Case& c : cases) {
        int64_t seconds = -7;
        bool parsed = ParseBootTime(c.data.data(), c.data.size(), &seconds);
        ASSERT_EQ(parsed, c.seconds.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(seconds, *c.seconds) << c.name;
        }
    }
}

TEST(ProcStat, TicksToMilliseconds)
{
    EXPECT_EQ(TicksToMilliseconds(65229, 100), 652290);
    // 1 * 1000 / 3 is 333.33, and the fraction is dropped.
    EXPECT_EQ(TicksToMilliseconds(1, 3), 333);
    EXPECT_EQ(TicksToMilliseconds(0, 100), 0);
    // A tick rate of zero or below gives -1 instead of a division.
    EXPECT_EQ(TicksToMilliseconds(5, 0), -1);
    EXPECT_EQ(TicksToMilliseconds(5, -100), -1);
    // At 100 ticks a second the result would be ten times the tick count, far beyond int64_t.
    EXPECT_EQ(TicksToMilliseconds(18446744073709551615ULL, 100), -1);
}

TEST(ProcEntries, NulSeparated)
{
    struct Case {
        const char* name;
        // Data with zero bytes is built with an explicit length, since a plain literal would end
        // at the first zero. The length also decides whether the last entry is closed: 8 bytes
        // include the zero after "B=2", 7 leave it out.
        std::string data;
        std::vector<std::string> entries;
    } cases[] = {
        {"two entries", std::string("A=1\0B=2\0", 8), {"A=1", "B=2"}},
        {"unclosed last entry dropped", std::string("A=1\0B=2", 7), {"A=1"}},
        {"empty entry ends the list", std::string("A=1\0\0B=2\0", 9), {"A=1"}},
        {"leading zero byte", std::string("\0A=1\0", 5), {}},
        {"nothing", "", {}},
        {"one unclosed entry", "A=1", {}},
    };
    for (const Case& c : cases) {
        char** array = NulEntriesToArray(c.data.data(), c.data.size());
        // Even without entries the result is an array holding just its terminator, not null.
        ASSERT_NE(array, nullptr) << c.name;
        EXPECT_EQ(StringsOf(array), c.entries) << c.name;
        FreeStringArray(array);
    }
}

// Unlike in the entry list above, an empty string here is a real argument and does not end the
// list: "prog\0a\0\0c\0" gives four strings, the third empty.
TEST(ProcEntries, CommandLine)
{
    struct Case {
        const char* name;
        std::string data;
        std::optional<std::vector<std::string>> strings; // argv, or nothing at all
    } cases[] = {
        {"three arguments, one empty", std::string("prog\0a\0\0c\0", 10),
         std::vector<std::string>{"prog", "a", "", "c"}},
        {"program alone", std::string("prog\0", 5), std::vector<std::string>{"prog"}},
        {"empty last argument", std::string("prog\0\0", 6), std::vector<std::string>{"prog", ""}},
        {"no closing zero byte", "prog a", std::nullopt},
        {"leading zero byte", std::string("\0prog\0", 6), std::nullopt},
        {"empty (kernel thread)", "", std::nullopt},
    };
    for (const Case& c : cases) {
        CommandLine line = SplitCommandLine(c.data.data(), c.data.size());
        if (!c.strings) {
            EXPECT_EQ(line.command, nullptr) << c.name;
            EXPECT_EQ(line.arguments, nullptr) << c.name;
            EXPECT_EQ(line.commandLine, nullptr) << c.name;
            // Nothing was handed out in this case, so there is nothing to free.
            continue;
        }
        ASSERT_NE(line.command, nullptr) << c.name;
        EXPECT_EQ(line.command, c.strings->front()) << c.name;
        ASSERT_NE(line.arguments, nullptr) << c.name;
        // The arguments leave out the program name, while commandLine below keeps it. For a
        // program alone they are an empty array, not null.
        EXPECT_EQ(StringsOf(line.arguments), std::vector<std::string>(c.strings->begin() + 1, c.strings->end()))
            << c.name;
        EXPECT_EQ(StringsOf(line.commandLine), *c.strings) << c.name;
        FreeCommandLine(&line);
        EXPECT_EQ(line.command, nullptr);
    }
}

} // namespace
