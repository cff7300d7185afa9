// The clearing engines: the first element of each text destination is zeroed, integer
// destinations are passed over, suppressed conversions take no arguments.
#include <gtest/gtest.h>

#include "platform/edgeguard/brindle_engines.h"
#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"

using namespace QvTest;

TEST(BrindleClearDestBuf, ClearsTextDestinationsOnly)
{
    int number = 5;
    GuardedBuffer<char> s(4), c(2), set(4), empty(4);
    GuardedBuffer<wchar_t> ws(4);
    Clear("%d %s %*s %*d %2c %ls %[a-z] %% %s", &number, s.data(), size_t{4}, c.data(), size_t{2}, ws.data(), size_t{4},
          set.data(), size_t{4}, empty.data(), size_t{0});
    EXPECT_EQ(number, 5);
    EXPECT_EQ(s[0], '\0');
    EXPECT_EQ(c[0], '\0');
    EXPECT_EQ(ws[0], L'\0');
    EXPECT_EQ(set[0], '\0');
    EXPECT_TRUE(empty.Untouched());
    for (auto* b : {&s, &c, &set})
        EXPECT_TRUE(b->GuardsIntact());
    EXPECT_EQ(s[1], GuardedBuffer<char>::Marker()); // only the first element
}

TEST(BrindleClearDestBuf, StopsAtAMalformedConversion)
{
    GuardedBuffer<char> before(4), after(4);
    Clear("%s %q %s", before.data(), size_t{4}, after.data(), size_t{4});
    EXPECT_EQ(before[0], '\0');
    EXPECT_TRUE(after.Untouched());
}

TEST(BrindleClearDestBufW, ClearsNarrowAndWideDestinations)
{
    int number = 5;
    GuardedBuffer<char> narrow(4);
    GuardedBuffer<wchar_t> wide(4);
    ClearWide(L"%*ls %lld %s %l[^x]", &number, narrow.data(), size_t{4}, wide.data(), size_t{4});
    EXPECT_EQ(number, 5);
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_EQ(wide[0], L'\0');
    EXPECT_TRUE(narrow.GuardsIntact());
    EXPECT_TRUE(wide.GuardsIntact());
}
