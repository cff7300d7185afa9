// FixedCString: texts up to the capacity held whole with their NUL, copies, and the aborts of
// a longer text.
#include <gtest/gtest.h>

#include <string>

#include "runtime/src/fixed_cstring.h"

using VorneRuntime::FixedCString;

TEST(FixedCString, HoldsTextsUpToTheCapacity)
{
    for (size_t length : {size_t{0}, size_t{1}, size_t{100}, FixedCString::CAPACITY}) {
        SCOPED_TRACE(length);
        std::string text(length, 'q');
        FixedCString fixed(text.c_str());
        EXPECT_EQ(length, fixed.Length());
        EXPECT_EQ(text, fixed.Str());
        EXPECT_EQ('\0', fixed.Str()[length]);

        FixedCString copy(fixed);
        EXPECT_EQ(text, copy.Str());
        FixedCString assigned("something else");
        assigned = fixed;
        EXPECT_EQ(length, assigned.Length());
        EXPECT_EQ(text, assigned.Str());
        FixedCString& self = assigned;
        assigned = self;
        EXPECT_EQ(text, assigned.Str());
    }
    EXPECT_EQ(0u, FixedCString(nullptr).Length());
    EXPECT_STREQ("", FixedCString().Str());
}

TEST(FixedCStringDeathTest, ALongerTextAborts)
{
    std::string text(FixedCString::CAPACITY + 1, 'q');
    // The whole of standard error, no newline (qemu-user appends its own report of the abort).
    EXPECT_DEATH(FixedCString fixed(text.c_str()), "^FixedCString::Init failed(qemu: .*)?$");
}
