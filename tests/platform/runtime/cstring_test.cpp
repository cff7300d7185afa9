// CString: construction, search, sub-strings, split and environment-value parsing.
#include "platform/runtime/cstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VorneRuntime {
namespace {

// Copies the parts into std::string, so that whole lists can be compared and printed by the test
// macros.
std::vector<std::string> Parts(const char* text, char separator)
{
    std::vector<std::string> parts;
    for (const CString& part : CString(text).Split(separator)) {
        parts.emplace_back(part.Str());
    }
    return parts;
}

TEST(RuntimeCString, ConstructionAndAccess)
{
    EXPECT_STREQ(CString().Str(), "");
    EXPECT_STREQ(CString(nullptr).Str(), "");
    // As with a null text alone, the result is empty: the length does not count without a pointer.
    EXPECT_EQ(CString(nullptr, 5).Length(), 0u);
    EXPECT_STREQ(CString("abcdef", 3).Str(), "abc");
    // With the number first, the arguments are a count and a fill character, not a text and a
    // length.
    EXPECT_STREQ(CString(3, 'z').Str(), "zzz");
    CString a("1.3.0");
    EXPECT_EQ(a.Length(), 5u);
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_EQ(a[1], '.');
    CString b = a;
    b += CString("-alpha");
    EXPECT_TRUE(b == "1.3.0-alpha");
    EXPECT_TRUE(a == "1.3.0"); // the copy is independent
    EXPECT_TRUE(a + CString("+x") == CString("1.3.0+x"));
    // The cast selects the comparison with a C string. A null one compares unequal instead of
    // being read.
    EXPECT_FALSE(a == static_cast<const char*>(nullptr));
    EXPECT_STREQ(CString::FormatString("%zu->%s", size_t{12}, "B").Str(), "12->B");
}

TEST(RuntimeCString, FindAndSubStr)
{
    CString v("1.2.3-beta+exp.7");
    EXPECT_EQ(v.Find('-'), 5);
    EXPECT_EQ(v.Find('+'), 10);
    // The search begins at index 2 and so passes over the dot at 1, but the result still counts
    // from the start of the string.
    EXPECT_EQ(v.Find('.', 2), 3);
    EXPECT_EQ(v.Find('#'), -1);
    EXPECT_EQ(v.Find('.', 100), -1);
    EXPECT_EQ(v.Find("exp"), 11);
    EXPECT_EQ(v.RFind('.'), 14);
    EXPECT_STREQ(v.SubStr(0, 5).Str(), "1.2.3");
    // The second argument is a length, not an end index: 4 characters from index 6 are "beta".
    EXPECT_STREQ(v.SubStr(6, 4).Str(), "beta");
    EXPECT_STREQ(v.SubStr(11).Str(), "exp.7");
    EXPECT_STREQ(v.SubStr(11, 1000).Str(), "exp.7");
    // The string has 16 characters, so 16 is just past the last one. That start and any later one
    // tried here give an empty string, not an error.
    EXPECT_STREQ(v.SubStr(16).Str(), "");
    EXPECT_STREQ(v.SubStr(100, 2).Str(), "");
}

TEST(RuntimeCString, SplitKeepsEmptyParts)
{
    EXPECT_EQ(Parts("1.2.3", '.'), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Parts("1.2", '.'), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Parts("1..3", '.'), (std::vector<std::string>{"1", "", "3"}));
    EXPECT_EQ(Parts(".", '.'), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Parts("abc", '.'), (std::vector<std::string>{"abc"}));
    // An empty text has no parts at all, while a lone separator above gives two empty ones.
    EXPECT_TRUE(Parts("", '.').empty());
}

TEST(RuntimeCString, ParsePosNumFromEnv)
{
    struct Case {
        const char* text;
        size_t value;
    };
    // 0 is also the answer for bad input, so a caller cannot tell "0" from "1a". The largest
    // 64-bit value is still accepted; the longer number overflows and gives 0.
    const Case cases[] = {
        {"0", 0},    {"7", 7},
        {"059", 59}, {"18446744073709551615", static_cast<size_t>(-1)},
        {"", 0},     {"-1", 0},
        {"+1", 0},   {" 1", 0},
        {"1a", 0},   {"99999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        // Any number of up to 9 digits fits into 32 bits, so only the two very long rows are
        // skipped there.
        if (sizeof(size_t) < 8 && std::string(c.text).size() > 9) {
            continue; // the large values only fit a 64-bit size_t
        }
        EXPECT_EQ(CString::ParsePosNumFromEnv(c.text), c.value) << c.text;
    }
    EXPECT_TRUE(CString::IsPosNumber("123"));
    EXPECT_FALSE(CString::IsPosNumber(""));
    EXPECT_FALSE(CString::IsPosNumber("12x"));
}

TEST(RuntimeCString, ParseFlagFromEnv)
{
    for (const char* yes : {"1", "true", "TRUE"}) {
        EXPECT_TRUE(CString::ParseFlagFromEnv(yes)) << yes;
    }
    // The match is exact: case, extra characters and a trailing blank each turn a near miss into
    // false.
    for (const char* no : {"", "0", "True", "yes", "11", "true "}) {
        EXPECT_FALSE(CString::ParseFlagFromEnv(no)) << no;
    }
}

} // namespace
} // namespace VorneRuntime
