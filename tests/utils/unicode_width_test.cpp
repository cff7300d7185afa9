// Display width: the telling rows, the single-character functions and every context rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "utils/UnicodeWidth.h"

namespace {

using namespace Quorvel::Unicode;

// Pins down display widths through tables of expected results, from the bare look-up of one code
// point, through the single-character functions, to whole strings in which neighbours change the
// result. The last test looks at the link between characters: the info that one call of WidthInStr
// hands to the next. The tests share nothing but constant data, so they can run in any order. A
// new width rule needs a row in the table of the level it acts on.
struct Row {
    uint32_t c;
    // 0, 1 and 2 are widths that hold in both modes; 3 marks a width that depends on the mode.
    int widthClass;
};

// Classes the tables must give whatever data they come from.
const Row TELLING_ROWS[] = {
    {0x0041, 1},  {0x00A1, 3},  {0x00AD, 0},  {0x0300, 0},  {0x1100, 2}, {0x1160, 0}, {0x200B, 0}, {0x2010, 3},
    {0x231A, 2},  {0x2E80, 2},  {0x3248, 3},  {0xE0001, 0}, {0x00DF, 1}, {0x00B1, 3}, {0x2630, 1}, {0x3000, 2},
    {0x303F, 1},  {0x4E00, 2},  {0xAC00, 2},  {0xE000, 3},  {0xFE0F, 0}, {0xFF01, 2}, {0xFF61, 1}, {0x1F1E6, 1},
    {0x1F600, 2}, {0x20000, 2}, {0xF0000, 3}, {0x2113, 3},  {0x3164, 0}, {0xFE10, 2},
};

TEST(UnicodeWidth, TellingRows)
{
    for (const Row& row : TELLING_ROWS) {
        // Class 3 becomes 1 normally and 2 in East Asian mode: U+00A1 must give 1 and then 2,
        // while U+4E00 (class 2) gives 2 both times.
        int normal = row.widthClass == 3 ? 1 : row.widthClass;
        int eastAsian = row.widthClass == 3 ? 2 : row.widthClass;
        EXPECT_EQ(LookupWidth(row.c, false), normal) << std::hex << row.c;
        EXPECT_EQ(LookupWidth(row.c, true), eastAsian) << std::hex << row.c;
    }
}

TEST(UnicodeWidth, SingleCharacters)
{
    // The two expected widths part only at control characters: U+0007 is 1 and 8, tab is 1 and 4,
    // whereas LF, U+0085 and U+009F stay 1 in both.
    const struct {
        uint32_t c;
        bool eastAsian;
        int single;
        int display;
    } cases[] = {
        {0x0300, false, 0, 0}, {0x0041, false, 1, 1}, {0x0007, false, 1, 8}, {0x0000, false, 1, 8},
        {0x0009, false, 1, 4}, {0x000A, false, 1, 1}, {0x000B, false, 1, 8}, {0x001F, false, 1, 8},
        {0x0020, false, 1, 1}, {0x007E, false, 1, 1}, {0x007F, false, 1, 8}, {0x0085, false, 1, 1},
        {0x009F, false, 1, 1}, {0x00A1, false, 1, 1}, {0x00A1, true, 2, 2},  {0x4E00, false, 2, 2},
        {0x1F600, true, 2, 2}, {0x200B, true, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleCharWidth(c.c, c.eastAsian), c.single) << std::hex << c.c;
        // The cast selects the overload for one character; ContextRules covers the one for text.
        EXPECT_EQ(DisplayWidth(static_cast<unsigned int>(c.c), c.eastAsian), c.display) << std::hex << c.c;
    }
}

TEST(UnicodeWidth, CodeBeyondTheLastCodePointStaysInTheTables)
{
    // The counter has 64 bits because a 32-bit one could never exceed 0xFFFFFFFF and the loop
    // would not end. The step moves the high and the low half together (0x110000, 0x120001,
    // 0x130002), so the probes differ in their low bits too.
    for (uint64_t c = 0x110000; c <= 0xFFFFFFFF; c += 0x10001) {
        int width = LookupWidth(static_cast<uint32_t>(c), true);
        EXPECT_TRUE(width >= 0 && width <= 2) << std::hex << c;
        EXPECT_FALSE(StartsEmojiPresentationSeq(static_cast<uint32_t>(c)));
    }
}

struct TextCase {
    const char* what;
    std::string text; // UTF-8
    bool eastAsian;
    // A control character counts 1 here, and a CR LF pair counts 1 in all.
    size_t strWidth;
    // Here CR counts 8, tab 4 and LF 1, so CR LF gives 9.
    size_t displayWidth;
};

TEST(UnicodeWidth, ContextRules)
{
    // Rules stand beside their near misses: U+A4F8 with a tone is 1 but U+A4F7 with the same tone
    // is 2. CR, tab, LF gives 1 + 1 + 1 = 3 and 8 + 4 + 1 = 13, because the tab keeps the LF from
    // pairing with the CR.
    const TextCase cases[] = {
        {"empty", "", false, 0, 0},
        {"three letters", "abc", false, 3, 3},
        {"CR LF counts once", "\r\n", false, 1, 9},
        {"LF CR", "\n\r", false, 2, 9},
        {"CR CR LF", "\r\r\n", false, 2, 17},
        {"'<' + U+0338, East Asian", "<\u0338", true, 2, 2},
        {"'<' + U+0338", "<\u0338", false, 1, 1},
        {"'=' + U+0338, East Asian", "=\u0338", true, 2, 2},
        {"'>' + U+0338, East Asian", ">\u0338", true, 2, 2},
        {"letter + U+0338, East Asian", "a\u0338", true, 1, 1},
        {"U+2764 U+FE0F", "\u2764\uFE0F", false, 2, 2},
        {"U+2764 alone", "\u2764", false, 1, 1},
        {"U+FE0F without a base", "\uFE0F", false, 0, 0},
        {"letter + U+FE0F", "a\uFE0F", false, 1, 1},
        {"digit U+FE0E", "1\uFE0E", false, 1, 1},
        {"digit U+FE0F", "1\uFE0F", false, 2, 2},
        {"wide emoji U+FE0E", "\u231A\uFE0E", false, 1, 1},
        {"wide emoji U+FE0E, East Asian", "\u231A\uFE0E", true, 2, 2},
        {"ideograph U+FE0E", "\u4E00\uFE0E", false, 2, 2},
        {"Lisu letter + tone", "\uA4F8\uA4FC", false, 1, 1},
        {"Lisu letter + tone U+A4FD", "\uA4FB\uA4FD", false, 1, 1},
        {"Lisu letter alone", "\uA4F8", false, 1, 1},
        {"other Lisu letter + tone", "\uA4F7\uA4FC", false, 2, 2},
        {"tab", "\t", false, 1, 4},
        {"U+0007", "\a", false, 1, 8},
        {"U+0085", "\u0085", false, 1, 1},
        {"U+007F", "\x7F", false, 1, 8},
        {"tab cuts the context of a following LF", "\r\t\n", false, 3, 13},
        {"U+00A1", "\u00A1", false, 1, 1},
        {"U+00A1, East Asian", "\u00A1", true, 2, 2},
        {"combining mark", "a\u0300", false, 1, 1},
        {"wide", "\U0001F600\u4E00", false, 4, 4},
        {"regional indicators", "\U0001F1E6\U0001F1E6", false, 2, 2},
        {"invalid UTF-8 is U+FFFD", "\xFF", false, 1, 1},
        {"invalid UTF-8, East Asian", "\xFF", true, 2, 2},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(StrWidth(c.text, c.eastAsian), c.strWidth) << c.what;
        EXPECT_EQ(DisplayWidth(StringRef(c.text), c.eastAsian), c.displayWidth) << c.what;
    }
}

TEST(UnicodeWidth, WidthInStrPassesItsInfoOn)
{
    // `next` is what the following character reported, `told` what this one must report in turn.
    // The 'a' row takes EMOJI_PRESENTATION in and gives NOTHING out: info must not leak past the
    // character that receives it.
    const struct {
        uint32_t c;
        NextCharInfo next;
        NextCharInfo told;
    } cases[] = {
        {'\n', NextCharInfo::NOTHING, NextCharInfo::LINE_FEED},
        {0x0338, NextCharInfo::NOTHING, NextCharInfo::SOLIDUS_OVERLAY},
        {0xA4FC, NextCharInfo::NOTHING, NextCharInfo::LISU_TONE},
        {0xA4FD, NextCharInfo::LINE_FEED, NextCharInfo::LISU_TONE},
        {0xFE0E, NextCharInfo::NOTHING, NextCharInfo::TEXT_PRESENTATION},
        {0xFE0F, NextCharInfo::NOTHING, NextCharInfo::EMOJI_PRESENTATION},
        {'a', NextCharInfo::EMOJI_PRESENTATION, NextCharInfo::NOTHING},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WidthInStr(c.c, false, c.next).info, c.told) << std::hex << c.c;
    }
}

} // namespace
