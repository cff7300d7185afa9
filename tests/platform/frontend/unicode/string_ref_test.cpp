// StringRef::ToUTF32: well-formed text, one U+FFFD per maximal subpart of ill-formed text, and
// every sequence of up to two bytes and random longer ones against a table of the well-formed
// byte sequences.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quorvel/unicode/string_ref.h"

namespace {

using Quorvel::Unicode::StringRef;
constexpr uint32_t R = Quorvel::Unicode::REPLACEMENT_CHARACTER;

// The length travels with the pointer, so zero bytes inside the text, which the pair loop and the
// random loop below both produce, are decoded like any others.
std::vector<uint32_t> Decode(const std::string& bytes)
{
    return StringRef(bytes.data(), bytes.size()).ToUTF32();
}

TEST(StringRef, Views)
{
    std::string text = "abc";
    EXPECT_EQ(StringRef(text).Size(), 3u);
    EXPECT_EQ(StringRef("abcd").Size(), 4u);
    EXPECT_EQ(StringRef(nullptr).Size(), 0u);
    // A null pointer overrides the stated length, so nothing is read through it.
    EXPECT_EQ(StringRef(nullptr, 5).Size(), 0u);
    EXPECT_TRUE(StringRef().ToUTF32().empty());
    // The view is given its length of 3 explicitly, because measuring the literal as a C string
    // would stop after the 'a'.
    EXPECT_EQ(StringRef(std::string_view("a\0b", 3)).ToUTF32(), (std::vector<uint32_t>{'a', 0, 'b'}));
}

TEST(StringRef, Decoding)
{
    // The bytes are built from C string literals, so a row cannot contain a zero byte. ASCII
    // letters that are also hex digits are written as escapes after another escape: "\xC3"
    // followed by a plain 'a' would be read as one longer escape.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> codePoints;
    } cases[] = {
        {"ASCII", "Az", {'A', 'z'}},
        {"two to four bytes", "\xC2\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xA9, 0x20AC, 0x1F600}},
        {"edges",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
        // Each maximal subpart is one U+FFFD (the example of the Unicode standard's chapter 3).
        {"maximal subparts",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {'a', R, R, R, 'b', R, 'c', R, R, 'd'}},
        {"lone continuation bytes", "\x80\xBF", {R, R}},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", {R, R, R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"bytes that start nothing", "\xF5\xFF\xFE", {R, R, R}},
        {"truncated at the end", "a\xE2\x82", {'a', R}},
        {"truncated four-byte start", "\xF0\x9F\x98", {R}},
        {"start interrupted by a start", "\xE2\xF0\x9F\x98\x80", {R, 0x1F600}},
        {"start interrupted by ASCII", "\xC3\x61", {R, 'a'}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.codePoints) << c.what;
    }
}

// Expects a scalar value and does not reject surrogates or values above 0x10FFFF, so callers
// filter first. For 0x20AC the third branch gives 0xE0 | 0x2 = E2, then 0x80 | 0x02 = 82, then
// 0x80 | 0x2C = AC.
std::string Encode(uint32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte needs no mask, since the branch bounds c: below 0x800, c >> 6 is at most
        // 0x1F and cannot touch the marker bits. The longer forms rely on the same reasoning.
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(StringRef, EveryScalarValueRoundTrips)
{
    std::string text;
    std::vector<uint32_t> expected;
    for (uint32_t c = 0; c < 0x110000; ++c) {
        // Surrogates have no well-formed encoding, so they are left out, which leaves 0x110000 -
        // 0x800 = 1,112,064 values. All of them go into one string, so the decoder must also find
        // every boundary between neighbours.
        if (c < 0xD800 || c > 0xDFFF) {
            text += Encode(c);
            expected.push_back(c);
        }
    }
    EXPECT_EQ(Decode(text), expected);
}

// The well-formed byte sequences as rows of byte ranges.
struct Range {
    // Both bounds are inclusive.
    uint8_t low, high;
};
// The narrowed second bytes carry the special rules: A0 after E0 and 90 after F0 shut out overlong
// forms, 9F after ED shuts out surrogates, and 8F after F4 shuts out values above 0x10FFFF. C0, C1
// and F5 to FF begin no row. The first-byte ranges do not overlap.
const std::vector<std::vector<Range>> WELL_FORMED = {
    {{0x00, 0x7F}},
    {{0xC2, 0xDF}, {0x80, 0xBF}},
    {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}},
    {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}},
    {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}},
};

// Decoding by the table: at each position the longest run of bytes that matches the start of a
// row; a whole row is a code point, a part of one (or a byte that matches none) one U+FFFD.
std::vector<uint32_t> ReferenceDecode(const std::string& text)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t best = 0;
        bool whole = false;
        for (const auto& row : WELL_FORMED) {
            size_t k = 0;
            // The length test comes before the indexing, so a row may run past the end of the
            // text. The casts matter where char is signed: E2 would otherwise be negative and fall
            // below every lower bound.
            while (k < row.size() && i + k < text.size() && static_cast<uint8_t>(text[i + k]) >= row[k].low &&
                   static_cast<uint8_t>(text[i + k]) <= row[k].high) {
                ++k;
            }
            // At most one row can match the first byte, so best and whole always describe the same
            // row.
            if (k > best) {
                best = k;
                whole = k == row.size();
            }
        }
        // Without this step i would not advance on a byte such as FF, and the loop would not end.
        if (best == 0) {
            out.push_back(R);
            i += 1;
            continue;
        }
        // The matched part is replaced as a unit and skipped by the shared step below: a final F0
        // 9F 98 has best = 3 and gives one U+FFFD, not three.
        if (!whole) {
            out.push_back(R);
        } else {
            // Takes the payload bits of the first byte: 0x1F, 0x0F and 0x07 for lengths 2, 3 and
            // 4. Length 1 is separate because 0x7F >> 1 would lose a bit and turn 'A' (0x41) into
            // 1. For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
            uint32_t c = static_cast<uint8_t>(text[i]) & (best == 1 ? 0x7F : 0x7F >> best);
            for (size_t k = 1; k < best; ++k) {
                c = c << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
            }
            out.push_back(c);
        }
        i += best;
    }
    return out;
}

TEST(StringRef, AgreesWithTheTableOfWellFormedSequences)
{
    for (uint32_t pair = 0; pair < 0x10000; ++pair) {
        std::string bytes{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
        // ASSERT stops at the first differing pair, where EXPECT could print thousands of
        // failures.
        ASSERT_EQ(Decode(bytes), ReferenceDecode(bytes)) << std::hex << pair;
    }
    // The fixed seed gives the same byte strings on every run, so a failure can be repeated.
    std::mt19937 random(0xDEC0DE);
    // Bytes from the ranges where the rules change, so that long near-valid runs occur.
    const uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    for (int n = 0; n < 200000; ++n) {
        std::string bytes(1 + random() % 12, '\0');
        for (char& b : bytes) {
            // About a third of the bytes are arbitrary and the rest come from the list.
            b = static_cast<char>(random() % 3 == 0 ? random() & 0xFF : interesting[random() % std::size(interesting)]);
        }
        ASSERT_EQ(Decode(bytes), ReferenceDecode(bytes)) << testing::PrintToString(bytes);
    }
}

} // namespace
