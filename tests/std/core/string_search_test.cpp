// Differential tests of the search natives against a naive reference, over random and
// adversarial inputs, and the count-and-index block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "std/core/string_natives.h"

namespace {

// Views the string's bytes without copying them, so the pointer holds only while that string lives
// and keeps its size. The calls below pass named strings for this reason.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

int64_t Size(const std::string& s)
{
    return static_cast<int64_t>(s.size());
}

// Needs at + pattern.size() <= text.size(): std::string::compare cuts the range at the end of the
// text, and throws once at lies beyond it. The naive loops below keep to that bound.
bool MatchesAt(const std::string& text, const std::string& pattern, int64_t at)
{
    return text.compare(static_cast<size_t>(at), pattern.size(), pattern) == 0;
}

int64_t NaiveIndexOf(const std::string& text, const std::string& pattern, int64_t start)
{
    // A negative start counts as 0. The end test comes before each comparison, so a start past the
    // end, or a pattern longer than the text, falls through to -1.
    for (int64_t j = std::max<int64_t>(start, 0); j + Size(pattern) <= Size(text); ++j) {
        if (MatchesAt(text, pattern, j)) {
            return j;
        }
    }
    return -1;
}

int64_t NaiveLastIndexOf(const std::string& text, const std::string& pattern, int64_t start)
{
    // start is the lowest index allowed, not the place where the backward scan begins. In "aaaa"
    // with "aa" and start 1 the scan tries 2 first and returns it; with start 3 it tries nothing
    // and gives -1.
    for (int64_t j = Size(text) - Size(pattern); j >= std::max<int64_t>(start, 0); --j) {
        if (MatchesAt(text, pattern, j)) {
            return j;
        }
    }
    return -1;
}

// Collects matches from the left that do not overlap. The pattern must not be empty: an empty one
// matches everywhere and moves j by 0, so the loop would not end.
std::vector<int64_t> NaiveOccurrences(const std::string& text, const std::string& pattern)
{
    std::vector<int64_t> found;
    for (int64_t j = 0; j + Size(pattern) <= Size(text);) {
        if (MatchesAt(text, pattern, j)) {
            found.push_back(j);
            // Jumps past the whole match: "aa" in "aaaaa" gives 0 and 2, and the match at 1 is not
            // counted.
            j += Size(pattern);
        } else {
            ++j;
        }
    }
    return found;
}

std::vector<int64_t> NativeOccurrences(const std::string& text, const std::string& pattern)
{
    int64_t* block = QV_CORE_CountAndIndexString(Bytes(text), Bytes(pattern), Size(text), Size(pattern));
    EXPECT_NE(block, nullptr);
    // The block holds the count in element 0 and the indices right after it, so two matches at 0
    // and 2 read as {2, 0, 2}. The caller owns the block and releases it with free.
    std::vector<int64_t> found(block + 1, block + 1 + block[0]);
    std::free(block);
    return found;
}

// Holds the search natives to the naive results for one pair. The pattern must not be empty, since
// the naive searches match an empty one where the natives find nothing. A failed ASSERT leaves
// only this helper; the calling test goes on with its next pair.
void ExpectAgreement(const std::string& text, const std::string& pattern)
{
    SCOPED_TRACE("text '" + text + "' pattern '" + pattern + "'");
    // Runs two places beyond both ends, so negative starts and starts past the last index are
    // compared too: a text of 5 bytes gets the starts -2 to 7.
    for (int64_t start = -2; start <= Size(text) + 2; ++start) {
        ASSERT_EQ(QV_CORE_IndexOfString(Bytes(text), Bytes(pattern), Size(text), Size(pattern), start),
                  NaiveIndexOf(text, pattern, start))
            << "start " << start;
        ASSERT_EQ(QV_CORE_LastIndexOfString(Bytes(text), Bytes(pattern), Size(text), Size(pattern), start),
                  NaiveLastIndexOf(text, pattern, start))
            << "start " << start;
    }
    std::vector<int64_t> expected = NaiveOccurrences(text, pattern);
    ASSERT_EQ(QV_CORE_CountString(Bytes(text), Bytes(pattern), Size(text), Size(pattern)),
              static_cast<int64_t>(expected.size()));
    ASSERT_EQ(NativeOccurrences(text, pattern), expected);
}

std::string RandomString(std::mt19937& rng, size_t length, char alphabetEnd)
{
    // alphabetEnd is included, so 'b' gives two letters and 'd' four. The distribution is over int
    // because the standard does not allow char as its type.
    std::uniform_int_distribution<int> letter('a', alphabetEnd);
    std::string s(length, ' ');
    for (char& c : s) {
        c = static_cast<char>(letter(rng));
    }
    return s;
}

TEST(StringSearch, RandomTwoAndFourLetterAlphabets)
{
    std::mt19937 rng(20261221);
    for (char alphabetEnd : {'b', 'd'}) {
        for (int round = 0; round < 3000; ++round) {
            // Texts have 0 to 39 letters and patterns 1 to 8, so empty texts and patterns longer
            // than their text come up as well. So few letters make partial and overlapping matches
            // frequent.
            std::string text = RandomString(rng, rng() % 40, alphabetEnd);
            std::string pattern = RandomString(rng, 1 + rng() % 8, alphabetEnd);
            ExpectAgreement(text, pattern);
        }
    }
}

// Texts and patterns built from repeated random blocks: long periods, near-misses at the ends.
TEST(StringSearch, RandomPeriodicInputs)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 1500; ++round) {
        std::string block = RandomString(rng, 1 + rng() % 4, 'b');
        std::string text;
        // The limit is drawn anew on each pass, so a text has at least 60 letters and stops
        // growing at the latest once it has 259.
        while (text.size() < 60 + rng() % 200) {
            text += block;
            // About one block in nine is followed by a stray letter that shifts the period. It may
            // be 'c', which the blocks themselves do not contain.
            if (rng() % 9 == 0) {
                text += RandomString(rng, 1, 'c');
            }
        }
        std::string pattern;
        size_t patternSize = 2 + rng() % 40;
        while (pattern.size() < patternSize) {
            pattern += block;
        }
        // Cuts the last block short where the size is not a multiple of it: block "ab" and size 5
        // build "ababab", then leave "ababa".
        pattern.resize(patternSize);
        // Half of the patterns get one letter redrawn, which mostly makes a near miss; the draw
        // may also give the same letter again.
        if (rng() % 2 == 0) {
            pattern[rng() % pattern.size()] = static_cast<char>('a' + rng() % 3);
        }
        ExpectAgreement(text, pattern);
    }
}

TEST(StringSearch, PeriodicAndAdversarialPatterns)
{
    // Several patterns overlap themselves, where the count and the searches part ways: "abaaba"
    // starts at 0, 3 and 6 in "abaabaabaaba", but only 0 and 6 count as separate occurrences.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"aaaaaaaaaa", "aa"},
        {"aaaaaaaaab", "aaab"},
        {"abababababab", "abab"},
        {"abaabaabaaba", "abaaba"},
        {"aabaabaabaab", "aabaab"},
        {"ab", "abc"},
        {"", "a"},
        {"a", "a"},
        {"abcabcabd", "abcabd"},
        {"bbbbbbbbbbba", "ba"},
        {"zzazzazzaz", "zaz"},
        {"abcdabcdabce", "bcdabce"},
        {"\xff\x00\xff\x00\xff", std::string("\xff\x00", 2)},
    };
    for (const auto& [text, pattern] : cases) {
        ExpectAgreement(text, pattern);
    }
}

TEST(StringSearch, PatternLongerThanTextOrEmptyFindsNothing)
{
    std::string text = "abc";
    std::string longer = "abcd";
    EXPECT_EQ(QV_CORE_IndexOfString(Bytes(text), Bytes(longer), 3, 4, 0), -1);
    EXPECT_EQ(QV_CORE_LastIndexOfString(Bytes(text), Bytes(longer), 3, 4, 0), -1);
    EXPECT_EQ(QV_CORE_CountString(Bytes(text), Bytes(longer), 3, 4), 0);
    // The pattern is empty by its length alone, the pointer being valid. The answer is -1, unlike
    // FastStrstr, which returns 0 for an empty needle.
    EXPECT_EQ(QV_CORE_IndexOfString(Bytes(text), Bytes(text), 3, 0, 0), -1);
    EXPECT_EQ(QV_CORE_CountString(Bytes(text), Bytes(text), 3, 0), 0);
    // The extreme starts would overflow if a length were added to or taken from them unchecked.
    // The largest leaves no position, and the smallest acts as 0, where the text matches itself.
    EXPECT_EQ(QV_CORE_IndexOfString(Bytes(text), Bytes(text), 3, 3, INT64_MAX), -1);
    EXPECT_EQ(QV_CORE_LastIndexOfString(Bytes(text), Bytes(text), 3, 3, INT64_MIN), 0);
    // No match still yields a block, with a count of 0, and it must be freed like any other.
    int64_t* block = QV_CORE_CountAndIndexString(Bytes(text), Bytes(longer), 3, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    std::free(block);
}

// Inputs on which a naive search does about textSize * patternSize / 2 comparisons (here some
// 10^12); the two-way matcher answers them in a few million steps.
TEST(StringSearch, AdversarialInputsStayLinear)
{
    const size_t n = 1 << 21;
    std::string text(n, 'a');
    std::string pattern(n / 2, 'a');
    // With the odd letter last, a comparison from the front matches 2^20 - 1 letters at each
    // position before it fails.
    pattern.back() = 'b';
    EXPECT_EQ(QV_CORE_IndexOfString(Bytes(text), Bytes(pattern), Size(text), Size(pattern), 0), -1);
    EXPECT_EQ(QV_CORE_LastIndexOfString(Bytes(text), Bytes(pattern), Size(text), Size(pattern), 0), -1);
    EXPECT_EQ(QV_CORE_CountString(Bytes(text), Bytes(pattern), Size(text), Size(pattern)), 0);
    text.back() = 'b';
    EXPECT_EQ(QV_CORE_IndexOfString(Bytes(text), Bytes(pattern), Size(text), Size(pattern), 0),
              Size(text) - Size(pattern));
    // The mirror image for the backward search: the odd letter comes first, so a comparison from
    // the back runs long before it fails. The only 'b' of the text is at 0, hence the match there.
    std::string front = 'b' + std::string(n / 2 - 1, 'a');
    std::string reversed = 'b' + std::string(n - 1, 'a');
    EXPECT_EQ(QV_CORE_LastIndexOfString(Bytes(reversed), Bytes(front), Size(reversed), Size(front), 0), 0);
    std::string half(n / 2, 'a');
    // The text is now n - 1 letters 'a' and one 'b'. After the match at 0 the next candidate
    // covers the second half, which ends in 'b', so the count is 1.
    EXPECT_EQ(QV_CORE_CountString(Bytes(text), Bytes(half), Size(text), Size(half)), 1);
}

TEST(StringBytes, MemcmpIsZeroExactlyOnEqualBytes)
{
    // 33 bytes, so the one that differs lies just past two blocks of 16 or one of 32. Comparing
    // one byte less must find the strings equal again.
    std::string a = "0123456789abcdef0123456789abcdefX";
    std::string b = a;
    EXPECT_EQ(QV_CORE_StringMemcmp(Bytes(a), Bytes(b), Size(a)), 0);
    b.back() = 'Y';
    EXPECT_NE(QV_CORE_StringMemcmp(Bytes(a), Bytes(b), Size(a)), 0);
    EXPECT_EQ(QV_CORE_StringMemcmp(Bytes(a), Bytes(b), Size(a) - 1), 0);
    EXPECT_EQ(QV_CORE_StringMemcmp(Bytes(a), Bytes(b), 0), 0);
}

TEST(StringBytes, SizeCountsNonContinuationBytes)
{
    // The size is the number of bytes outside 0x80 to 0xBF, with no check that the text is valid:
    // three lone continuation bytes count 0. The last row has 16 two-byte runes and an 'x', 17
    // runes in 33 bytes.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"", 0},
        {"abc", 3},
        {"\xc3\xa9!", 2},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", 2},
        {"\x80\x80\xbf", 0},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9x",
         17},
    };
    for (const auto& [text, runes] : cases) {
        EXPECT_EQ(QV_CORE_StringSize(Bytes(text), Size(text)), runes) << text;
    }
}

} // namespace
