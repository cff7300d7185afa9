// vswprintf_s: the wide twin of vsprintf_s, capacities in wide characters.
#include <gtest/gtest.h>

#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"

using namespace QvTest;

namespace {

struct WideFormatCase {
    const char* label;
    size_t destMax;
    size_t capacity;
    bool nullDest;
    const wchar_t* format;
    int result;
    bool untouched;
    const wchar_t* text;
};

} // namespace

TEST(VswprintfS, Table)
{
    const WideFormatCase cases[] = {
        {"destMax 0", 0, 16, false, L"abc", -1, true, nullptr},
        {"destMax 0x20000000", 0x20000000, 16, false, L"abc", -1, true, nullptr},
        {"null dest", 8, 16, true, L"abc", -1, true, nullptr},
        {"null format", 8, 8, false, nullptr, -1, false, L""},
        {"fits exactly", 7, 7, false, L"abcdef", 6, false, L"abcdef"},
        {"one short of the terminator", 6, 6, false, L"abcdef", -1, false, L""},
        {"destMax 4 cannot hold six", 4, 4, false, L"abcdef", -1, false, L""},
        {"number and wide string", 16, 16, false, L"%d/%ls", 5, false, L"42/xy"},
        {"%n refused", 16, 16, false, L"%n", -1, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GuardedBuffer<wchar_t> buf(c.capacity);
        EXPECT_EQ(CallVswprintf(c.nullDest ? nullptr : buf.data(), c.destMax, c.format, 42, L"xy"), c.result);
        EXPECT_TRUE(buf.GuardsIntact());
        if (c.untouched)
            EXPECT_TRUE(buf.Untouched());
        else
            EXPECT_TRUE(buf.Holds(c.text));
    }
}

TEST(VswprintfS, LargestCapacityIsAccepted)
{
    // A valid capacity larger than the text: only the text and its terminator are written.
    GuardedBuffer<wchar_t> buf(8);
    EXPECT_EQ(CallVswprintf(buf.data(), 8, L"%d", 7), 1);
    EXPECT_TRUE(buf.Holds(L"7"));
    EXPECT_TRUE(buf.GuardsIntact());
}
