// The formatting engines: the cut result -2 with the cut text, and the format check that
// keeps %n, positional arguments and unknown conversions away from the C library.
#include <gtest/gtest.h>

#include "platform/edgeguard/brindle_engines.h"
#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"

using namespace QvTest;

TEST(BrindleVsnprintfImpl, CutTextKeepsCapacityMinusOne)
{
    struct Case {
        size_t capacity;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {7, 6, "abcdef"}, {6, BRINDLE_PRINT_TRUNCATED, "abcde"}, {1, BRINDLE_PRINT_TRUNCATED, ""}, {32, 6, "abcdef"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        GuardedBuffer<char> buf(c.capacity);
        EXPECT_EQ(Format(buf.data(), c.capacity, "%s", "abcdef"), c.result);
        EXPECT_TRUE(buf.Holds(c.text));
        EXPECT_TRUE(buf.GuardsIntact());
    }
}

TEST(BrindleVsnprintfImpl, BadArgumentsWriteNothing)
{
    GuardedBuffer<char> buf(8);
    EXPECT_EQ(Format(buf.data(), 0, "x"), BRINDLE_PRINT_ERROR);
    EXPECT_EQ(Format(buf.data(), 8, nullptr), BRINDLE_PRINT_ERROR);
    EXPECT_EQ(Format(nullptr, 8, "x"), BRINDLE_PRINT_ERROR);
    EXPECT_TRUE(buf.Untouched());
}

TEST(BrindleVsnprintfImpl, FormatCheck)
{
    // What each accepted format consumes; refused formats never reach their arguments.
    enum class Args { Ints, Double, LongDouble, WideText };
    struct Case {
        const char* format;
        bool accepted;
        Args args;
    };
    const Case cases[] = {
        {"plain", true, Args::Ints},   {"%%", true, Args::Ints},     {"%d", true, Args::Ints},
        {"%-08.3x", true, Args::Ints}, {"%+ #5o", true, Args::Ints}, {"%hhd", true, Args::Ints},
        {"%hu", true, Args::Ints},     {"%ld", true, Args::Ints},    {"%lld", true, Args::Ints},
        {"%jd", true, Args::Ints},     {"%zu", true, Args::Ints},    {"%td", true, Args::Ints},
        {"%*d", true, Args::Ints},     {"%.*d", true, Args::Ints},   {"%c", true, Args::Ints},
        {"%lc", true, Args::Ints},     {"%p", true, Args::Ints},     {"%5.2f", true, Args::Double},
        {"%le", true, Args::Double},   {"%A", true, Args::Double},   {"%Lg", true, Args::LongDouble},
        {"%ls", true, Args::WideText}, {"%n", false, Args::Ints},    {"%hhn", false, Args::Ints},
        {"%lln", false, Args::Ints},   {"x%5n", false, Args::Ints},  {"%1$d", false, Args::Ints},
        {"%*1$d", false, Args::Ints},  {"%", false, Args::Ints},     {"%5", false, Args::Ints},
        {"%q", false, Args::Ints},     {"%Ld", false, Args::Ints},   {"%hf", false, Args::Ints},
        {"%lp", false, Args::Ints},    {"%llc", false, Args::Ints},  {"%zs", false, Args::Ints},
        {"%hhc", false, Args::Ints},   {"%k", false, Args::Ints},    {"ok %d then %n", false, Args::Ints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        GuardedBuffer<char> buf(64);
        int r = 0;
        switch (c.args) {
            case Args::Ints: r = Format(buf.data(), 64, c.format, 1, 2, 3); break;
            case Args::Double: r = Format(buf.data(), 64, c.format, 2.5); break;
            case Args::LongDouble: r = Format(buf.data(), 64, c.format, 2.5L); break;
            case Args::WideText: r = Format(buf.data(), 64, c.format, L"w"); break;
        }
        if (c.accepted) {
            EXPECT_GE(r, 0);
        } else {
            EXPECT_EQ(r, BRINDLE_PRINT_ERROR);
            EXPECT_EQ(buf[0], '\0');
        }
        EXPECT_TRUE(buf.GuardsIntact());
    }
}

TEST(BrindleVswprintfImpl, FitsOrFails)
{
    struct Case {
        size_t capacity;
        const wchar_t* format;
        int result;
        const wchar_t* text;
    };
    const Case cases[] = {
        {7, L"abcdef", 6, L"abcdef"},          {6, L"abcdef", BRINDLE_PRINT_ERROR, L""}, {16, L"%d-%ls", 5, L"42-ab"},
        {16, L"%n", BRINDLE_PRINT_ERROR, L""}, {16, L"%1$d", BRINDLE_PRINT_ERROR, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        GuardedBuffer<wchar_t> buf(c.capacity);
        EXPECT_EQ(FormatWide(buf.data(), c.capacity, c.format, 42, L"ab"), c.result);
        EXPECT_TRUE(buf.Holds(c.text));
        EXPECT_TRUE(buf.GuardsIntact());
    }
}
