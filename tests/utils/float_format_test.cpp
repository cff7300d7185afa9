// FloatFormat: the binary16 bit rules on chosen values and the below-one test of texts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "utils/FloatFormat.h"

namespace {

using Quorvel::FloatFormat;

// One row holds the float to convert, the exact 16-bit pattern wanted and a label printed on
// failure. Patterns are compared instead of values because the sign of zero matters here: 0x0000
// and 0x8000 would be equal as numbers.
struct HalfCase {
    float value;
    uint16_t bits;
    const char* what;
};

TEST(Float32ToFloat16, ChosenValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The expected bits come from cutting off the fraction, not from rounding it. 65535 keeps ten
    // fraction bits, all ones, under exponent 15 and gives 0x7BFF, where rounding to nearest would
    // reach 0x7C00. In the subnormal rows the pattern counts steps of 2^-24, so 2^-15 is 512
    // steps, or 0x0200.
    const HalfCase cases[] = {
        {1.0f, 0x3C00, "one"},
        {-2.0f, 0xC000, "minus two"},
        {65536.0f, 0x7C00, "2^16 overflows"},
        {65504.0f, 0x7BFF, "largest half"},
        {65535.0f, 0x7BFF, "truncated below 2^16"},
        {std::ldexp(1.0f, -24), 0x0001, "smallest subnormal"},
        {std::ldexp(1.0f, -25), 0x0000, "below the smallest subnormal"},
        {std::ldexp(1.0f, -14), 0x0400, "smallest normal"},
        {std::ldexp(1.0f, -15), 0x0200, "largest exponent of the subnormal shift"},
        {std::ldexp(1023.0f, -24), 0x03FF, "largest subnormal"},
        {nan, 0x7C00, "NaN becomes infinity"},
        {-nan, 0xFC00, "negative NaN"},
        {inf, 0x7C00, "infinity"},
        {-inf, 0xFC00, "negative infinity"},
        {1.0009765625f, 0x3C01, "1 + 2^-10"},
        {1.00048828125f, 0x3C00, "1 + 2^-11 truncated"},
        {0.0f, 0x0000, "zero"},
        {-0.0f, 0x8000, "negative zero"},
        {std::numeric_limits<float>::denorm_min(), 0x0000, "float subnormal (shift 126)"},
        {-std::numeric_limits<float>::min(), 0x8000, "smallest float normal (shift 125)"},
        {std::numeric_limits<float>::max(), 0x7C00, "largest float"},
    };
    for (const HalfCase& c : cases) {
        EXPECT_EQ(FloatFormat::Float32ToFloat16(c.value), c.bits) << c.what;
    }
}

TEST(IsUnderFlowFloat, Texts)
{
    // The sign plays no part in the answer: -0.999 is below one and -1.5 is not. Text after the
    // number is ignored, text without a number counts as below one, and "0x10" is not taken as
    // sixteen.
    const struct {
        const char* text;
        bool below;
    } cases[] = {
        {"0.5", true},    {"-0.999", true},  {"1e-400", true}, {"", true},      {"abc", true},
        {"  0.25", true}, {"0.5abc", true},  {"1", false},     {"-1.5", false}, {"2", false},
        {"1e400", false}, {"-1e400", false}, {"\t7", false},   {"1.0", false},  {"0x10", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatFormat::IsUnderFlowFloat(c.text), c.below) << '"' << c.text << '"';
    }
}

} // namespace
