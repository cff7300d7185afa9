// The generated tables against the tests' own classification of every code point from the same
// database files, the presentation sets against their rules and leaf ranges, and the trie shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "tests/utils/unicode_data_reader.h"
#include "utils/UnicodeWidth.h"
#include "utils/unicode_width_tables.h"

namespace {

using namespace Quorvel::Unicode;
using UtilsTest::CODE_POINTS;

// The database is read and classified once for the whole suite, since every array covers 0x110000
// code points. The tests share the result through the static pointers and must only read it.
class UnicodeWidthData : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data = new UtilsTest::UnicodeData(UtilsTest::ReadUnicodeData(QV_UNICODE_DATA_DIR));
        // The classes are computed from *data, so this has to follow the read.
        classes = new std::vector<int>(UtilsTest::WidthClasses(*data));
    }
    static void TearDownTestSuite()
    {
        delete data;
        delete classes;
    }
    static UtilsTest::UnicodeData* data;
    static std::vector<int>* classes;
};

UtilsTest::UnicodeData* UnicodeWidthData::data = nullptr;
std::vector<int>* UnicodeWidthData::classes = nullptr;

std::string Hex(uint32_t c)
{
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << c;
    return out.str();
}

TEST_F(UnicodeWidthData, TablesAreOfTheDataRead)
{
    // A difference here means the tables and the database files come from different Unicode
    // versions, which would also explain mismatches in the other tests.
    EXPECT_EQ(data->version, UNICODE_WIDTH_DATA_VERSION);
}

TEST_F(UnicodeWidthData, EveryCodePointHasItsClass)
{
    int wrong = 0;
    std::string first;
    for (uint32_t c = 0; c < CODE_POINTS; ++c) {
        int widthClass = (*classes)[c];
        // Ambiguous code points (class 3) are one column wide normally and two in an East Asian
        // context. The other classes have the same width in both lookups.
        int normal = widthClass == 3 ? 1 : widthClass;
        int eastAsian = widthClass == 3 ? 2 : widthClass;
        if (LookupWidth(c, false) != normal || LookupWidth(c, true) != eastAsian) {
            if (wrong++ < 10) {
                first += Hex(c) + " class " + std::to_string(widthClass) + " looks up " +
                    std::to_string(LookupWidth(c, false)) + "/" + std::to_string(LookupWidth(c, true)) + "\n";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << first;
}

// Compares the set both ways, so a missing base and a surplus one both fail. Shifting by 10 groups
// code points into ranges of 1024: 0x2764 falls in range 0x9 and 0x1F600 in range 0x7D.
void ExpectPresentationSet(const std::set<uint32_t>& expected, bool (*starts)(uint32_t),
                           const std::set<uint32_t>& ranges)
{
    std::set<uint32_t> found, foundRanges;
    for (uint32_t c = 0; c < CODE_POINTS; ++c) {
        if (starts(c)) {
            found.insert(c);
            foundRanges.insert(c >> 10);
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(foundRanges, ranges);
}

TEST_F(UnicodeWidthData, EmojiPresentationBasesAreTheEmojiStyleBasesNotWideAlone)
{
    std::set<uint32_t> expected;
    for (uint32_t c : data->emojiStyleBases) {
        // A base that is already two columns wide is expected to be absent from the set.
        if ((*classes)[c] != 2) {
            expected.insert(c);
        }
    }
    // Checks the expected set itself on known members, so that data read wrongly or not at all
    // doesn't pass for a valid reference.
    EXPECT_TRUE(expected.count('#') && expected.count(0x2764) && !expected.count(0x231A));
    ExpectPresentationSet(expected, StartsEmojiPresentationSeq, {0x0, 0x8, 0x9, 0xA, 0x7C, 0x7D});
}

TEST_F(UnicodeWidthData, TextPresentationBasesAreTheTextStyleBasesWideThroughEmojiPresentation)
{
    std::set<uint32_t> expected;
    for (uint32_t c : data->textStyleBases) {
        // Both conditions are needed: a text style base that is narrow, or wide without
        // Emoji_Presentation, stays out.
        if (data->emojiPresentation[c] && (*classes)[c] == 2) {
            expected.insert(c);
        }
    }
    EXPECT_TRUE(expected.count(0x231A) && !expected.count('#'));
    ExpectPresentationSet(expected, StartsNonIdeographicTextPresentationSeq, {0x8, 0x9, 0xA, 0x7C, 0x7D});
}

TEST(UnicodeWidthTables, TrieShape)
{
    static_assert(sizeof TABLES_0 == 256);
    static_assert(sizeof TABLES_1 % 128 == 0 && sizeof TABLES_2 % 16 == 0);
    // A leaf of 128 bytes has 1024 bits, one for each code point of a range. The counts 6 and 5
    // match the numbers of ranges listed in the two presentation tests.
    static_assert(sizeof EMOJI_PRESENTATION_LEAVES == 6 * 128 && sizeof TEXT_PRESENTATION_LEAVES == 5 * 128);
    const size_t blocks1 = sizeof TABLES_1 / 128, blocks2 = sizeof TABLES_2 / 16;
    std::set<uint8_t> used;
    for (size_t i = 0; i < 256; ++i) {
        used.insert(TABLES_0[i]);
        // 0x88 entries of 0x2000 code points each make 0x110000, so the entries from here on lie
        // past the last code point and must be 0.
        if (i >= 0x88) {
            EXPECT_EQ(TABLES_0[i], 0) << i;
        }
    }
    // As many distinct indexes as blocks, with the highest equal to blocks1 - 1, means the indexes
    // are exactly 0 to blocks1 - 1. No block goes unused and no index points past the table.
    EXPECT_EQ(used.size(), blocks1);
    EXPECT_EQ(*used.rbegin(), blocks1 - 1);
    // The same argument one level down: the values in TABLES_1 must name each 16-byte block of
    // TABLES_2 and nothing beyond it.
    std::set<uint8_t> used2(std::begin(TABLES_1), std::end(TABLES_1));
    EXPECT_EQ(used2.size(), blocks2);
    EXPECT_EQ(*used2.rbegin(), blocks2 - 1);
    RecordProperty("tables",
                   std::to_string(blocks1) + " TABLES_1 and " + std::to_string(blocks2) + " TABLES_2 blocks, Unicode " +
                       UNICODE_WIDTH_DATA_VERSION);
}

} // namespace
