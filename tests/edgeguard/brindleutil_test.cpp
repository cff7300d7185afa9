// GetZtBrindleVersion: the version text and the 16-bit version code.
#include <gtest/gtest.h>

#include <cstring>

#include "edgeguard/edgeguard.h"

TEST(GetZtBrindleVersion, NullPointerOnlyReturnsTheText)
{
    EXPECT_STREQ(GetZtBrindleVersion(nullptr), "1.1.16");
}

TEST(GetZtBrindleVersion, StoresSixteenBitsOnly)
{
    unsigned short words[3] = {0xAAAA, 0xBBBB, 0xCCCC};
    EXPECT_STREQ(GetZtBrindleVersion(&words[1]), "1.1.16");
    EXPECT_EQ(words[0], 0xAAAA);
    EXPECT_EQ(words[1], 0x510);
    EXPECT_EQ(words[2], 0xCCCC);
    EXPECT_EQ(GetZtBrindleVersion(nullptr), GetZtBrindleVersion(&words[1])); // one static text
}
