// Sto*: the chosen rows, and generated texts in every base against the std:: conversions with
// their exceptions caught.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/emulator.h"
#include "utils/StdUtils.h"

namespace {

// The integer test draws this many texts for each base, and the float test ten times as many. The
// smaller number applies under an emulator.
constexpr int TEXTS_PER_BASE = QvTest::SampleSize(3000, 300);

TEST(StdUtils, ChosenRows)
{
    EXPECT_EQ(Quorvel::Stoui(" -1"), std::nullopt);
    // The minus has to be found behind a run of blanks too, so a test of the first character alone
    // would fail this row.
    EXPECT_EQ(Quorvel::Stoui("\t\n\v\f\r-7"), std::nullopt);
    EXPECT_EQ(Quorvel::Stoui("42"), 42u);
    EXPECT_EQ(Quorvel::Stoui("a"), std::nullopt);
    EXPECT_EQ(Quorvel::Stoui("+-1"), std::nullopt);
    EXPECT_EQ(Quorvel::Stoui("4294967295"), 4294967295u);
    EXPECT_EQ(Quorvel::Stoui("4294967296"), std::nullopt);
    EXPECT_EQ(Quorvel::Stoui("ff", 16), 255u);
    EXPECT_EQ(Quorvel::Stoi("2147483647"), INT_MAX);
    EXPECT_EQ(Quorvel::Stoi("2147483648"), std::nullopt);
    EXPECT_EQ(Quorvel::Stoi("-2147483649"), std::nullopt);
    EXPECT_EQ(Quorvel::Stoi("  42abc"), 42);
    EXPECT_EQ(Quorvel::Stoi("0x1A", 0), 26);
    // No hexadecimal digit follows the prefix, so the number is just the leading "0" and the "x"
    // is left over as trailing text.
    EXPECT_EQ(Quorvel::Stoi("0x", 16), 0);
    EXPECT_EQ(Quorvel::Stoi("017", 0), 15);
    EXPECT_EQ(Quorvel::Stoi(""), std::nullopt);
    EXPECT_EQ(Quorvel::Stoi("   "), std::nullopt);
    // The C conversion negates within the unsigned type, so -1 wraps to the largest value. The
    // wider unsigned functions keep that behaviour, while Stoui refuses a minus.
    EXPECT_EQ(Quorvel::Stoul("-1"), ULONG_MAX);
    EXPECT_EQ(Quorvel::Stoull("-1"), ULLONG_MAX);
    EXPECT_EQ(Quorvel::Stoll("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(Quorvel::Stoll("9223372036854775808"), std::nullopt);
    EXPECT_EQ(Quorvel::Stod("1.5"), 1.5);
    EXPECT_EQ(Quorvel::Stod("1e400"), std::nullopt);
    EXPECT_EQ(Quorvel::Stod("1e-400"), std::nullopt);
    EXPECT_EQ(Quorvel::Stod("x"), std::nullopt);
    EXPECT_EQ(Quorvel::Stold("0.25"), 0.25L);
    // Bases the standard functions leave undefined.
    EXPECT_EQ(Quorvel::Stoi("1", 1), std::nullopt);
    // Valid bases are 0 and 2 to 36. These rows can't be checked against the std:: functions, so
    // the empty result is fixed here by hand.
    EXPECT_EQ(Quorvel::Stoi("1", 37), std::nullopt);
    EXPECT_EQ(Quorvel::Stoi("1", -2), std::nullopt);
}

TEST(StdUtils, ErrnoIsKeptUnlessTheConversionSetsIt)
{
    // 1234 is a marker that shows whether errno was touched. A successful conversion and a text
    // without digits must both leave it in place, and only the out-of-range text may replace it,
    // with ERANGE.
    errno = 1234;
    EXPECT_EQ(Quorvel::Stoi("7"), 7);
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(Quorvel::Stoi("x"), std::nullopt);
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(Quorvel::Stol("99999999999999999999"), std::nullopt);
    EXPECT_EQ(errno, ERANGE);
}

// std:: reference: the value, or empty where the function throws.
template <typename Call>
auto Caught(Call call) -> std::optional<decltype(call())>
{
    // Only the two exceptions that the std:: conversions document become an empty result. Any
    // other exception leaves this function and fails the test.
    try {
        return call();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// What Stoui adds to std::stoul: the minus test and the unsigned int range.
std::optional<unsigned int> StouiReference(const std::string& text, int base)
{
    // The minus test must come before the conversion, because a negated value can land inside the
    // range. With a 64-bit unsigned long, "-18446744073709551615" wraps to 1 and would pass the
    // UINT_MAX comparison below.
    size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && text[first] == '-') {
        return std::nullopt;
    }
    auto value = Caught([&] { return std::stoul(text, nullptr, base); });
    // Where unsigned long has 64 bits, std::stoul accepts 4294967296 and this comparison is what
    // refuses it. Where it has 32 bits, std::stoul throws and the value is already empty.
    if (!value || *value > UINT_MAX) {
        return std::nullopt;
    }
    return static_cast<unsigned int>(*value);
}

// Builds random number texts from a generator seeded by the caller, so a run can be repeated with
// the same seed. Every choice goes through Pick and advances the one shared generator, so adding
// or removing a draw changes all the texts that follow.
class TextMaker {
public:
    explicit TextMaker(uint32_t seed) : random(seed) {}

    // Blanks, a sign, a radix prefix, digits valid or not for the base, values near the type
    // limits, junk after the number, and the empty and blank-only texts.
    std::string Integer(int base)
    {
        std::string text;
        // Three of the twelve outcomes are special: an empty text, blanks alone, and a value next
        // to a type limit. The other nine go on to the piece-by-piece text below.
        switch (Pick(12)) {
            case 0: return "";
            case 1: return Blanks(1 + Pick(3));
            case 2: return Blanks(Pick(2)) + Sign() + Limit(base) + Junk();
            default: break;
        }
        text += Blanks(Pick(3));
        text += Sign();
        // The prefix is chosen without regard to the base, so "0x" also appears in base 10, where
        // the number must end at the "x". Each later branch draws only when the earlier ones
        // missed.
        if (Pick(4) == 0) {
            text += Pick(2) ? "0x" : "0X";
        } else if (Pick(8) == 0) {
            text += "0";
        } else if (Pick(10) == 0) {
            text += Pick(2) ? "0b" : "0B";
        }
        // A third of the texts may have up to 29 digits, enough in base 10 to overflow 64 bits.
        // Length 0 is possible in both cases and leaves a sign or prefix with nothing behind it.
        const int length = Pick(3) == 0 ? Pick(30) : Pick(8);
        for (int i = 0; i < length; ++i) {
            // One digit in five comes from all 36 characters and may be invalid for the base,
            // which ends the number early. Base 0 draws hexadecimal digits, since its real radix
            // depends on the prefix.
            text += Digit(Pick(5) == 0 ? 36 : (base == 0 ? 16 : base));
        }
        return text + Junk();
    }

    std::string Float()
    {
        static const char* const words[] = {"inf",       "INF",  "infinity", "Infinity", "infin", "nan",    "NaN",
                                            "nan(12ab)", "nan(", "0x1p3",    "0x1.8P-2", "0x",    "1e",     "1e+",
                                            ".",         "-.5",  "1.5e-320", "1e-400",   "1e400", "2.5e308"};
        if (Pick(5) == 0) {
            return Blanks(Pick(2)) + Sign() + words[Pick(std::size(words))] + Junk();
        }
        std::string text = Blanks(Pick(3)) + Sign();
        const int digits = 1 + Pick(25);
        // The range runs two past the last digit index so that some numbers get no point. With 3
        // digits the draw is 0 to 4: 0 puts the point in front, while 3 and 4 never match i.
        const int point = Pick(digits + 2);
        for (int i = 0; i < digits; ++i) {
            if (i == point) {
                text += '.';
            }
            text += Digit(10);
        }
        if (Pick(2)) {
            text += Pick(2) ? 'e' : 'E';
            text += Sign();
            // Exponents run to 419, past the range of double in both directions, so overflow and
            // underflow come up as well as ordinary values.
            text += std::to_string(Pick(420));
        }
        return text + Junk();
    }

private:
    // Returns 0 to n - 1. n must be at least 1, because n - 1 wraps to the largest size_t when n
    // is 0.
    int Pick(size_t n) { return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(random)); }

    std::string Blanks(int n)
    {
        std::string blanks;
        for (int i = 0; i < n; ++i) {
            blanks += " \t\n\v\f\r"[Pick(6)];
        }
        return blanks;
    }

    std::string Sign()
    {
        switch (Pick(6)) {
            case 0: return "-";
            case 1: return "+";
            default: return "";
        }
    }

    std::string Junk()
    {
        // The last entry is a byte outside ASCII, which is negative where char is signed.
        static const char* const junk[] = {" ", "x", "-", ".", "z9", " 1", "\x80"};
        return Pick(4) == 0 ? junk[Pick(std::size(junk))] : "";
    }

    char Digit(int base) { return "0123456789abcdefghijklmnopqrstuvwxyz"[Pick(base)]; }

    // A value next to a limit of int, long or long long, written in the base (10 for base 0).
    std::string Limit(int base)
    {
        static const unsigned long long limits[] = {INT_MAX,
                                                    static_cast<unsigned long long>(INT_MAX) + 1,
                                                    UINT_MAX,
                                                    static_cast<unsigned long long>(UINT_MAX) + 1,
                                                    LONG_MAX,
                                                    static_cast<unsigned long long>(LONG_MAX) + 1,
                                                    ULONG_MAX,
                                                    LLONG_MAX,
                                                    static_cast<unsigned long long>(LLONG_MAX) + 1,
                                                    ULLONG_MAX};
        // Taking off 0 or 1 covers both sides of each limit. The INT_MAX entry and the one after
        // it together give 2147483646, 2147483647 and 2147483648.
        unsigned long long value = limits[Pick(std::size(limits))] - static_cast<unsigned long long>(Pick(2));
        const int radix = base == 0 ? 10 : base;
        std::string digits;
        do {
            digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % radix]);
            value /= radix;
        } while (value != 0);
        // One time in eight an extra zero multiplies the value by the radix, which carries it well
        // past the limit it started from.
        return Pick(8) == 0 ? digits + "0" : digits;
    }

    std::mt19937 random;
};

// Counts every disagreement but keeps the text of the first ten, so a broad failure still prints a
// readable message.
struct Disagreement {
    int count = 0;
    std::string first;
    void Note(const std::string& function, const std::string& text, int base)
    {
        if (count++ < 10) {
            first += function + " base " + std::to_string(base) + " of \"" + text + "\"\n";
        }
    }
};

class StdUtilsAgainstStd : public testing::TestWithParam<int> {};

TEST_P(StdUtilsAgainstStd, IntegerTexts)
{
    const int base = GetParam();
    TextMaker maker(static_cast<uint32_t>(0x5EED + base));
    Disagreement wrong;
    for (int i = 0; i < TEXTS_PER_BASE; ++i) {
        const std::string text = maker.Integer(base);
        // Optionals compare equal when both are empty or both hold the same value, so one
        // comparison checks the refusals and the results together.
        if (Quorvel::Stoi(text, base) != Caught([&] { return std::stoi(text, nullptr, base); })) {
            wrong.Note("Stoi", text, base);
        }
        if (Quorvel::Stol(text, base) != Caught([&] { return std::stol(text, nullptr, base); })) {
            wrong.Note("Stol", text, base);
        }
        if (Quorvel::Stoul(text, base) != Caught([&] { return std::stoul(text, nullptr, base); })) {
            wrong.Note("Stoul", text, base);
        }
        if (Quorvel::Stoll(text, base) != Caught([&] { return std::stoll(text, nullptr, base); })) {
            wrong.Note("Stoll", text, base);
        }
        if (Quorvel::Stoull(text, base) != Caught([&] { return std::stoull(text, nullptr, base); })) {
            wrong.Note("Stoull", text, base);
        }
        if (Quorvel::Stoui(text, base) != StouiReference(text, base)) {
            wrong.Note("Stoui", text, base);
        }
    }
    EXPECT_EQ(wrong.count, 0) << wrong.first;
}

std::vector<int> AllBases()
{
    // Base 0 lets the prefix decide the radix. Base 1 is left out because the std:: functions give
    // it no meaning to compare with.
    std::vector<int> bases{0};
    for (int b = 2; b <= 36; ++b) {
        bases.push_back(b);
    }
    return bases;
}

INSTANTIATE_TEST_SUITE_P(Bases, StdUtilsAgainstStd, testing::ValuesIn(AllBases()));

// Plain optional equality won't do for floating point: NaN differs from itself, and 0.0 equals
// -0.0. Here two NaNs agree whatever their sign or payload, and zeros must have the same sign.
template <typename T>
bool SameFloat(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    if (std::isnan(*a) || std::isnan(*b)) {
        return std::isnan(*a) && std::isnan(*b);
    }
    return *a == *b && std::signbit(*a) == std::signbit(*b);
}

TEST(StdUtilsAgainstStdFloat, FloatTexts)
{
    TextMaker maker(0xF10A7);
    Disagreement wrong;
    for (int i = 0; i < TEXTS_PER_BASE * 10; ++i) {
        const std::string text = maker.Float();
        if (!SameFloat(Quorvel::Stod(text), Caught([&] { return std::stod(text); }))) {
            wrong.Note("Stod", text, 10);
        }
        if (!SameFloat(Quorvel::Stold(text), Caught([&] { return std::stold(text); }))) {
            wrong.Note("Stold", text, 10);
        }
    }
    EXPECT_EQ(wrong.count, 0) << wrong.first;
}

} // namespace
