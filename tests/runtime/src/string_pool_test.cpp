// The string-pool dictionary and name expansion over well-formed and malformed bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/string_pool.h"

namespace VorneRuntime {
namespace {

// Builds string pool dictionaries byte by byte and checks what the parser and the name expansion
// make of them. A dictionary here is a version byte, two 32-bit words with the low byte first,
// tokens that each end in a comma, and a final 0; the first word is the token count. The defaults
// give a well-formed frame, so a test can spoil one part at a time. Names are then expanded
// through a parsed dictionary, as sequences of token numbers closed by 0.
std::vector<uint8_t> Dict(uint32_t count, const std::string& tokens, uint8_t version = 1, uint32_t third = 8,
                          bool final0 = true)
{
    std::vector<uint8_t> d{version};
    for (int i = 0; i < 4; ++i) {
        d.push_back(static_cast<uint8_t>(count >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i) {
        d.push_back(static_cast<uint8_t>(third >> (8 * i)));
    }
    d.insert(d.end(), tokens.begin(), tokens.end());
    if (final0) {
        d.push_back(0);
    }
    return d;
}

TEST(StringPool, ParsesTheDictionary)
{
    const auto bytes = Dict(3, "_QGParflHv,13readBigEndian,std/binary,");
    StringPoolDict dict;
    ASSERT_TRUE(StringPoolDict::Parse(bytes.data(), bytes.size(), dict));
    ASSERT_EQ(dict.TokenCount(), 3u);
    // Tokens are numbered from 1, which leaves 0 free to end a name.
    EXPECT_EQ(dict.Token(1), "_QGParflHv");
    EXPECT_EQ(dict.Token(3), "std/binary");
    const auto empty = Dict(0, "");
    // The same object still holds three tokens from the first parse, so the count of 0 below also
    // shows that a new parse replaces the old contents.
    EXPECT_TRUE(StringPoolDict::Parse(empty.data(), empty.size(), dict));
    EXPECT_EQ(dict.TokenCount(), 0u);
}

TEST(StringPool, RefusesMalformedDictionaries)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"version", Dict(1, "a,", 2)},
        {"third word", Dict(1, "a,", 1, 4)},
        {"count beyond the tokens", Dict(3, "a,b,")},
        {"huge count", Dict(0xFFFFFFFFu, "a,")},
        {"token without comma", Dict(1, "abc")},
        {"no final 0", Dict(1, "a,", 1, 8, false)},
        {"short header", {1, 1, 0}},
    };
    for (const Case& c : cases) {
        StringPoolDict dict;
        EXPECT_FALSE(StringPoolDict::Parse(c.bytes.data(), c.bytes.size(), dict)) << c.what;
        // A refused dictionary must leave no tokens behind, even where some were readable, as with
        // "a,b," under a count of 3.
        EXPECT_EQ(dict.TokenCount(), 0u) << c.what;
    }
}

TEST(StringPool, ExpandsNamesAndRefusesBadNumbers)
{
    // 130 tokens so that a two-byte LEB128 number (130 = 0x82 0x01) is needed.
    std::string tokens;
    for (int i = 1; i <= 130; ++i) {
        // Each token spells its own number, so a lookup that is off by one shows in the expanded
        // text.
        tokens += "t" + std::to_string(i) + ",";
    }
    const auto bytes = Dict(130, tokens);
    StringPoolDict dict;
    ASSERT_TRUE(StringPoolDict::Parse(bytes.data(), bytes.size(), dict));
    struct Case {
        std::vector<uint8_t> name;
        bool ok;
        const char* text;
    };
    // In 0x82 0x01 the first byte gives its low seven bits, 2, and its high bit announces another
    // byte, which adds 1 * 128 to make 130.
    const Case cases[] = {
        {{1, 2, 0}, true, "t1t2"},
        {{0x82, 0x01, 5, 0}, true, "t130t5"},
        {{0}, true, ""},
        {{1, 2}, false, ""},                                  // unterminated
        {{131, 0}, false, ""},                                // beyond the tokens (131 = 0x83 0x01 is needed)
        {{0x83, 0x01, 0}, false, ""},                         // 131
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0}, false, ""}, // too long a number
    };
    for (const Case& c : cases) {
        // The output starts with other text, so a refused name passes only if Expand clears it.
        CString out("junk");
        EXPECT_EQ(dict.Expand(c.name.data(), c.name.size(), out), c.ok);
        EXPECT_STREQ(out.Str(), c.text);
    }
    CString out;
    EXPECT_FALSE(dict.Expand(nullptr, 4, out));
}

} // namespace
} // namespace VorneRuntime
