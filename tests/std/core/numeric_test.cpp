// Number natives: float text, exact powers of two, float hashes, byte swaps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "std/core/natives.h"

namespace {

// Checks the number natives against fixed values or results of the standard library. Float text
// passes through this helper, which copies the C string the native returns and releases it with
// free, so the test bodies handle only std::string values. The power, hash and byte-swap tests
// call their natives directly. No state is shared, so the tests can run in any order.
std::string FloatText(double value)
{
    char* text = QV_CORE_Float64ToCPointer(value);
    EXPECT_NE(text, nullptr);
    std::string copy = text;
    std::free(text);
    return copy;
}

TEST(FloatText, ShortestRoundTripText)
{
    EXPECT_EQ(FloatText(0.1), "0.1");
    EXPECT_EQ(FloatText(-0.0), "-0");
    EXPECT_EQ(FloatText(1.0), "1");
    EXPECT_EQ(FloatText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(FloatText(std::numeric_limits<double>::quiet_NaN()), "nan");
    // These values are judged by parsing rather than by a fixed text: strtod must give back the
    // very same double, even for the smallest subnormal.
    for (double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                     -std::numeric_limits<double>::min(), 123456789.125, 1e-300}) {
        EXPECT_EQ(std::strtod(FloatText(v).c_str(), nullptr), v);
    }
}

TEST(FastPower, ExactPowersOfTwo)
{
    for (int64_t e : {0, 1, 14, 15, 126, 1022, 1023}) {
        EXPECT_EQ(QV_CORE_FastPowerDoubleInt64(2.0, e), std::ldexp(1.0, static_cast<int>(e))) << e;
    }
    // The exponents go down to -1074, the smallest subnormal. Computing 2^1074 first and inverting
    // it would overflow to infinity and give 0.
    for (int64_t e : {-1, -14, -1022, -1074}) {
        EXPECT_EQ(QV_CORE_FastPowerDoubleInt64(2.0, e), std::ldexp(1.0, static_cast<int>(e))) << e;
    }
    EXPECT_EQ(QV_CORE_FastPowerDoubleInt64(2.0, 1024), std::numeric_limits<double>::infinity());
    // INT64_MIN has no positive counterpart in int64_t, so its magnitude cannot be had by plain
    // negation.
    EXPECT_EQ(QV_CORE_FastPowerDoubleInt64(2.0, INT64_MIN), 0.0);
    EXPECT_EQ(QV_CORE_FastPowerDoubleInt64(-3.0, 3), -27.0);
    EXPECT_EQ(QV_CORE_FastPowerDoubleInt64(1.0, INT64_MAX), 1.0);
}

TEST(FloatHash, DependsOnlyOnTheBits)
{
    EXPECT_EQ(QV_CORE_Float64ToHash(1.5), QV_CORE_Float64ToHash(3.0 / 2.0));
    EXPECT_NE(QV_CORE_Float64ToHash(1.5), QV_CORE_Float64ToHash(1.25));
    // The two zeros compare equal with == but differ in the sign bit, so hashes taken from the
    // bits differ.
    EXPECT_NE(QV_CORE_Float64ToHash(0.0), QV_CORE_Float64ToHash(-0.0));
    double nan = std::bit_cast<double>(uint64_t{0x7ff8000000000001});
    EXPECT_EQ(QV_CORE_Float64ToHash(nan), QV_CORE_Float64ToHash(std::bit_cast<double>(uint64_t{0x7ff8000000000001})));
    EXPECT_EQ(QV_CORE_Float32ToHash(1.5f), QV_CORE_Float32ToHash(3.0f / 2.0f));
    EXPECT_NE(QV_CORE_Float32ToHash(1.5f), QV_CORE_Float32ToHash(-1.5f));
}

TEST(ByteSwap, ReversesBytes)
{
    EXPECT_EQ(QV_Bswap16(0x1234), 0x3412);
    EXPECT_EQ(QV_Bswap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(QV_Bswap64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(QV_Bswap64(QV_Bswap64(0xdeadbeefcafef00dull)), 0xdeadbeefcafef00dull);
}

} // namespace
