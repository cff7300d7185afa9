// The float text of QV_CORE_Float64ToCPointer on random bit patterns, every power of two and the
// subnormal edges: it reads back to the same bits and carries the shortest digits and decimal
// exponent that a known-correct shortest formatter finds (where that library is built for the
// target). Integers written without exponent carry their exact digits instead.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "std/core/natives.h"
#include "tests/support/emulator.h"

#if defined(QV_HAVE_DOUBLE_CONVERSION)
#include <double-conversion/double-to-string.h>
#endif

namespace {

constexpr int PATTERNS_PER_SHARD = QvTest::SampleSize(1000000, 10000);
constexpr int SHARDS = 10;

// Significant digits (no leading or trailing zeros) and the decimal point's place: the value is
// 0.digits * 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
    bool operator==(const Decimal&) const = default;
};

// Reads "[-]digits[.digits][e±digits]".
Decimal DecimalOfText(const std::string& text)
{
    Decimal d;
    size_t i = 0;
    if (text[0] == '-') {
        d.negative = true;
        i = 1;
    }
    size_t e = text.find('e');
    std::string mantissa = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
    int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    size_t dot = mantissa.find('.');
    int integerDigits = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot);
    if (dot != std::string::npos) {
        mantissa.erase(dot, 1);
    }
    size_t firstNonZero = mantissa.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        return d; // zero
    }
    d.digits = mantissa.substr(firstNonZero);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    d.point = integerDigits - static_cast<int>(firstNonZero) + exponent;
    return d;
}

std::string FloatText(double value)
{
    char* text = QV_CORE_Float64ToCPointer(value);
    std::string copy = text == nullptr ? "(null)" : text;
    free(text);
    return copy;
}

#if defined(QV_HAVE_DOUBLE_CONVERSION)
Decimal Shortest(double value)
{
    char buffer[32];
    bool sign = false;
    int length = 0, point = 0;
    double_conversion::DoubleToStringConverter::DoubleToAscii(
        value, double_conversion::DoubleToStringConverter::SHORTEST, 0, buffer, sizeof buffer, &sign, &length, &point);
    Decimal d;
    d.negative = sign;
    d.digits.assign(buffer, static_cast<size_t>(length));
    d.point = point;
    return d;
}

// Length of the scientific text of d ("d.ddde+XX").
size_t ScientificLength(const Decimal& d)
{
    int exponent = std::abs(d.point - 1);
    size_t exponentDigits = exponent >= 100 ? 3 : 2;
    return (d.negative ? 1 : 0) + d.digits.size() + (d.digits.size() > 1 ? 1 : 0) + 2 + exponentDigits;
}
#endif

// What is wrong with the text of value, or "".
std::string CheckText(double value)
{
    const std::string text = FloatText(value);
    char* end = nullptr;
    const double back = strtod(text.c_str(), &end);
    if (*end != '\0') {
        return "\"" + text + "\" is not read whole";
    }
    if (std::isnan(value)) {
        return std::isnan(back) ? "" : "\"" + text + "\" is no NaN";
    }
    if (std::bit_cast<uint64_t>(back) != std::bit_cast<uint64_t>(value)) {
        return "\"" + text + "\" reads back to other bits";
    }
    char g17[40];
    snprintf(g17, sizeof g17, "%.17g", value);
    if (std::bit_cast<uint64_t>(strtod(g17, nullptr)) != std::bit_cast<uint64_t>(value)) {
        return std::string("%.17g text ") + g17 + " reads back to other bits";
    }
#if defined(QV_HAVE_DOUBLE_CONVERSION)
    if (std::isinf(value) || value == 0) {
        return "";
    }
    const Decimal ours = DecimalOfText(text);
    const Decimal shortest = Shortest(value);
    const bool exactInteger = text.find_first_of(".e") == std::string::npos && std::fabs(value) >= 0x1p53;
    if (!exactInteger) {
        return ours == shortest ? "" : "\"" + text + "\" has other digits than the shortest " + shortest.digits;
    }
    // An integer from 2^53 up written out has its exact digits, and is written out only when
    // that is not longer than the scientific text of the shortest digits.
    char exact[400];
    snprintf(exact, sizeof exact, "%.0f", value);
    if (DecimalOfText(exact) != ours || ours.point != shortest.point) {
        return "\"" + text + "\" is not the exact integer " + exact;
    }
    if (text.size() > ScientificLength(shortest)) {
        return "\"" + text + "\" is longer than the scientific form of " + shortest.digits;
    }
#endif
    return "";
}

TEST(FloatTextDigits, TextReader)
{
    EXPECT_EQ(DecimalOfText("0.001"), (Decimal{false, "1", -2}));
    EXPECT_EQ(DecimalOfText("-123.45"), (Decimal{true, "12345", 3}));
    EXPECT_EQ(DecimalOfText("1e+300"), (Decimal{false, "1", 301}));
    EXPECT_EQ(DecimalOfText("2.5e-05"), (Decimal{false, "25", -4}));
    EXPECT_EQ(DecimalOfText("1200"), (Decimal{false, "12", 4}));
}

TEST(FloatTextDigits, PowersOfTwoAndSubnormalEdges)
{
    std::string wrong;
    for (int e = -1074; e <= 1023; ++e) {
        for (double sign : {1.0, -1.0}) {
            std::string fault = CheckText(sign * std::ldexp(1.0, e));
            if (!fault.empty()) {
                wrong += "2^" + std::to_string(e) + ": " + fault + "\n";
            }
        }
    }
    const uint64_t edges[] = {0x0000000000000001, 0x0000000000000002, 0x0000000000000003, 0x000FFFFFFFFFFFFE,
                              0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x0010000000000001, 0x7FEFFFFFFFFFFFFF,
                              0x7FEFFFFFFFFFFFFE, 0x0000000000000000, 0x7FF0000000000000, 0x7FF8000000000000,
                              0x4340000000000000, 0x433FFFFFFFFFFFFF, 0x4350000000000001, 0x44B52D02C7E14AF6};
    for (uint64_t bits : edges) {
        for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63}) {
            std::string fault = CheckText(std::bit_cast<double>(bits | sign));
            if (!fault.empty()) {
                wrong += fault + "\n";
            }
        }
    }
    EXPECT_EQ(wrong, "");
}

class FloatTextRandom : public testing::TestWithParam<int> {};

TEST_P(FloatTextRandom, BitPatterns)
{
    std::mt19937_64 random(0xF10A7 + static_cast<uint64_t>(GetParam()));
    int wrong = 0;
    std::string first;
    for (int i = 0; i < PATTERNS_PER_SHARD; ++i) {
        std::string fault = CheckText(std::bit_cast<double>(random()));
        if (!fault.empty() && wrong++ < 10) {
            first += fault + "\n";
        }
    }
    EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Shards, FloatTextRandom, testing::Range(0, SHARDS));

} // namespace
