// wmemcpy_s and wmemmove_s: capacity and count checks in wide characters, the byte sizes
// handed to memcpy_s/memmove_s, and the cleared destination of a count above the capacity.
#include <gtest/gtest.h>

#include <string>

#include "edgeguard/edgeguard.h"
#include "tests/support/guarded_buffer.h"

using namespace QvTest;

namespace {

enum class After { Untouched, Copied, Cleared };

struct WideCopyCase {
    const char* label;
    size_t destMax;
    size_t count;
    bool nullDest;
    bool nullSrc;
    int result;
    After after;
};

using WideCopy = int (*)(wchar_t*, size_t, const wchar_t*, size_t);

void RunTable(WideCopy copy)
{
    const WideCopyCase cases[] = {
        {"destMax 0", 0, 0, false, false, 34, After::Untouched},
        {"destMax 0x20000000", 0x20000000, 1, false, false, 34, After::Untouched},
        {"count one above destMax", 8, 9, false, false, 162, After::Cleared},
        {"count one above destMax, null dest", 8, 9, true, false, 34, After::Untouched},
        {"count equal to destMax", 8, 8, false, false, 0, After::Copied},
        {"count below destMax", 8, 3, false, false, 0, After::Copied},
        {"count 0", 8, 0, false, false, 0, After::Copied},
        {"null src goes to the byte copy", 8, 3, false, true, BRINDLE_EINVAL_AND_RESET, After::Cleared},
        {"null dest goes to the byte copy", 8, 3, true, false, BRINDLE_EINVAL, After::Untouched},
    };
    const wchar_t src[16] = L"0123456789abcde";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        size_t capacity = c.destMax != 0 && c.destMax < 16 ? c.destMax : 16;
        GuardedBuffer<wchar_t> buf(capacity);
        EXPECT_EQ(copy(c.nullDest ? nullptr : buf.data(), c.destMax, c.nullSrc ? nullptr : src, c.count), c.result);
        EXPECT_TRUE(buf.GuardsIntact());
        switch (c.after) {
            case After::Untouched: EXPECT_TRUE(buf.Untouched()); break;
            case After::Cleared: EXPECT_TRUE(buf.Cleared()); break;
            case After::Copied:
                for (size_t i = 0; i < c.count; ++i)
                    EXPECT_EQ(buf[i], src[i]) << i;
                for (size_t i = c.count; i < capacity; ++i)
                    EXPECT_EQ(buf[i], GuardedBuffer<wchar_t>::Marker()) << i;
                break;
        }
    }
}

} // namespace

TEST(WmemcpyS, Table)
{
    RunTable(wmemcpy_s);
}
TEST(WmemmoveS, Table)
{
    RunTable(wmemmove_s);
}

TEST(WmemcpyS, OverlapIsRefusedAndCleared)
{
    wchar_t data[8] = L"abcdefg";
    EXPECT_EQ(wmemcpy_s(data + 1, 7, data, 4), BRINDLE_EOVERLAP_AND_RESET);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(data[i], L'\0');
    EXPECT_EQ(data[0], L'a');
}

TEST(WmemmoveS, OverlapIsMoved)
{
    wchar_t data[8] = L"abcdefg";
    EXPECT_EQ(wmemmove_s(data + 1, 7, data, 4), 0);
    EXPECT_EQ(std::wstring(data, 7), L"aabcdfg");
    EXPECT_EQ(wmemmove_s(data, 8, data + 2, 5), 0);
    EXPECT_EQ(std::wstring(data, 7), L"bcdfgfg");
}
