// QV_STRTOD: chosen texts, generated texts against strtod_l in the C locale, and a process
// locale whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "std/native/floatparse.h"
#include "tests/std/native/float_text_maker.h"
#include "tests/support/emulator.h"

namespace {

// Holds QV_STRTOD to fixed results, to strtod_l on random texts, and to the same answers under a
// foreign process locale. Texts mostly pass through Parse, where an empty optional stands for a
// null cell, that is, a rejected text. Numbers in the table and the random runs are compared by
// their bits, so -0.0 differs from 0.0, while NaN is only tested for being NaN. MidpointDigits
// gets a test of its own because the near-halfway texts depend on its digits being exact. The
// random texts are split into shards, each with its own seed.
constexpr int TEXTS_PER_SHARD = QvTest::SampleSize(250000, 25000);
constexpr int SHARDS = 4;

// QV_STRTOD's result, the cell freed.
std::optional<double> Parse(const char* text)
{
    double* cell = QV_STRTOD(text);
    if (cell == nullptr) {
        return std::nullopt;
    }
    double value = *cell;
    free(cell);
    return value;
}

TEST(QvStrtod, ChosenTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A text is accepted only when it is used up to its end: " 2" passes and "2 " does not.
    // Overflow gives infinity and underflow zero, not a rejection, and the empty text gives 0.0.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},
        {" 2", 2.0},
        {"2 ", std::nullopt},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"0x1p3", 8.0},
        {"", 0.0},
        {"abc", std::nullopt},
        {"   ", std::nullopt}, // white space alone is not consumed
        {"\t\n", std::nullopt},
        {"-0", -0.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1,5", std::nullopt},
        {"1.5x", std::nullopt},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto& c : cases) {
        std::optional<double> got = Parse(c.text);
        // Must stop the test on a mismatch, since the comparison below reads both values.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(*c.value)) << '"' << c.text << '"';
        }
    }
    EXPECT_EQ(QV_STRTOD(nullptr), nullptr);
    // Kept out of the table because a NaN has many bit patterns, so the comparison by bits does
    // not fit it.
    std::optional<double> nan = Parse("nan");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(QvStrtod, MidpointDigitsAreExact)
{
    int exponent10 = 0;
    // The neighbour of 1.0 is 1 + 2^-52, so the midpoint is 1 + 2^-53.
    EXPECT_EQ(NativeTest::FloatTextMaker::MidpointDigits(std::bit_cast<uint64_t>(1.0), &exponent10),
              "100000000000000011102230246251565404236316680908203125");
    EXPECT_EQ(exponent10, 0);
    // 2^-1075: 752 digits.
    const std::string smallest = NativeTest::FloatTextMaker::MidpointDigits(0, &exponent10);
    EXPECT_EQ(smallest.size(), 752u);
    EXPECT_EQ(smallest.substr(0, 20), "24703282292062327208");
    EXPECT_EQ(smallest.substr(smallest.size() - 12), "667236328125");
    // 2^-1075 is 5^1075 * 10^-1075, and 5^1075 has 752 digits, so the first digit stands at -1075
    // + 752 - 1 = -324.
    EXPECT_EQ(exponent10, -324);
}

class QvStrtodAgainstStrtodL : public testing::TestWithParam<int> {};

TEST_P(QvStrtodAgainstStrtodL, GeneratedTexts)
{
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(c, static_cast<locale_t>(0));
    NativeTest::FloatTextMaker maker(0x5742 + static_cast<uint32_t>(GetParam()));
    int wrong = 0;
    std::string first;
    for (int i = 0; i < TEXTS_PER_SHARD; ++i) {
        const std::string text = maker.Next();
        char* end = nullptr;
        const double want = strtod_l(text.c_str(), &end, c);
        // Also right where nothing was parsed, when end stays at the start: for "" it points at
        // the closing null, so the text counts as whole, and for "   " it points at a blank, so it
        // does not.
        const bool whole = *end == '\0';
        const std::optional<double> got = Parse(text.c_str());
        bool same = got.has_value() == whole;
        if (same && got) {
            same = std::isnan(want) ? std::isnan(*got) : std::bit_cast<uint64_t>(*got) == std::bit_cast<uint64_t>(want);
        }
        // Every mismatch is counted, but only the first ten texts are kept for the message.
        if (!same && wrong++ < 10) {
            first += "\"" + text + "\"\n";
        }
    }
    freelocale(c);
    EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Shards, QvStrtodAgainstStrtodL, testing::Range(0, SHARDS));

// Sets the process locale for the test's duration (LOCPATH points at the build tree's locales).
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name)
    {
        // Set before setlocale, because glibc looks at LOCPATH when it loads the locale.
        setenv("LOCPATH", QV_TEST_LOCALE_PATH, 1);
        active = setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale()
    {
        // Goes back to "C", the locale a process starts in, and not to whatever was set before the
        // constructor.
        setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    bool active = false;
};

TEST(QvStrtod, ACommaDecimalProcessLocaleChangesNothing)
{
    ProcessLocale comma("de_DE.UTF-8");
    // If the locale did not load, the process would still read points and the checks below would
    // prove nothing.
    ASSERT_TRUE(comma.active) << "the locale built into " << QV_TEST_LOCALE_PATH << " did not load";
    ASSERT_STREQ(localeconv()->decimal_point, ",");
    EXPECT_EQ(strtod("1,5", nullptr), 1.5); // the process locale reads commas now
    EXPECT_EQ(Parse("1.5"), 1.5);
    EXPECT_EQ(Parse("1,5"), std::nullopt);
    EXPECT_EQ(Parse("-2.25e1"), -22.5);
    // Without the C locale the parse would follow the process locale.
    EXPECT_EQ(Quorvel::Native::ParseFloat64Text("1.5", static_cast<locale_t>(0)), nullptr);
    // The counterpart of the check above: with a null locale the comma is the separator, so the
    // text that Parse rejects is read as 1.5.
    double* cell = Quorvel::Native::ParseFloat64Text("1,5", static_cast<locale_t>(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, 1.5);
    free(cell);
}

} // namespace
