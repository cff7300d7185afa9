// The checked operations over every integer type: results, and the class and exact message of
// each failure (type names such as IntNative and UIntNative included).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "std/core/checked.h"

namespace {

using namespace Quorvel::Core;
namespace Core = Quorvel::Core; // div is also the C library's

// The outcome of one operation; a null type means that nothing was thrown.
struct Thrown {
    const TypeInfo* type = nullptr;
    std::string message;
};

// Catches objects of class Exception and its subclasses only. An Error stands under a separate
// root, so it would pass through and fail the test by itself.
Thrown Run(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (Exception* e) {
        // The text is copied, so the result does not depend on the exception object afterwards.
        return Thrown{e->typeInfo, std::string(e->detailMessage.View())};
    }
    return Thrown{};
}

void ExpectOverflow(const std::function<void()>& operation, const std::string& message)
{
    Thrown thrown = Run(operation);
    // Compares the exact type info, not the hierarchy. OverflowException derives from
    // ArithmeticException, so a subtype test could not tell the two kinds of failure apart.
    EXPECT_EQ(thrown.type, &OverflowException_qvTypeInfo) << message;
    EXPECT_EQ(thrown.message, message);
}

void ExpectArithmetic(const std::function<void()>& operation, const std::string& message)
{
    Thrown thrown = Run(operation);
    EXPECT_EQ(thrown.type, &ArithmeticException_qvTypeInfo) << message;
    EXPECT_EQ(thrown.message, message);
}

template <typename T>
class CheckedInteger : public ::testing::Test {
};

using IntegerTypes = ::testing::Types<Int8, Int16, Int32, Int64, IntNative, UInt8, UInt16, UInt32, UInt64, UIntNative>;
// Runs every typed test below once for each of the ten integer types.
TYPED_TEST_SUITE(CheckedInteger, IntegerTypes);

// Goes through the representation type, because T may be a type of its own, such as IntNative. A
// value outside T's range would wrap here unnoticed, so callers pass only values that fit, and
// negative ones only for signed types.
template <typename T>
T V(long long value)
{
    return static_cast<T>(static_cast<RepOf<T>>(value));
}

TYPED_TEST(CheckedInteger, ResultsInRange)
{
    using T = TypeParam;
    // The operands are small enough for every type: the largest result, 20 * 6 = 120, still fits
    // Int8 with its maximum of 127.
    EXPECT_EQ(ToRep(add(V<T>(20), V<T>(7))), 27);
    EXPECT_EQ(ToRep(sub(V<T>(20), V<T>(7))), 13);
    EXPECT_EQ(ToRep(mul(V<T>(20), V<T>(6))), 120);
    EXPECT_EQ(ToRep(Core::div(V<T>(20), V<T>(7))), 2);
    EXPECT_EQ(ToRep(rem(V<T>(20), V<T>(7))), 6);
    // The limits themselves are valid results; only a step beyond them overflows.
    EXPECT_EQ(ToRep(add(FromRep<T>(kMax<T> - 1), V<T>(1))), kMax<T>);
    EXPECT_EQ(ToRep(sub(FromRep<T>(kMin<T> + 1), V<T>(1))), kMin<T>);
    if constexpr (std::is_signed_v<RepOf<T>>) {
        // Division truncates toward zero and the remainder takes the sign of the dividend: -2 * 7
        // + -6 = -20.
        EXPECT_EQ(ToRep(Core::div(V<T>(-20), V<T>(7))), -2);
        EXPECT_EQ(ToRep(rem(V<T>(-20), V<T>(7))), -6);
        // The matching quotient would overflow, but the remainder is 0 and must be returned
        // without an exception.
        EXPECT_EQ(ToRep(rem(FromRep<T>(kMin<T>), V<T>(-1))), 0);
        EXPECT_EQ(ToRep(neg(FromRep<T>(kMax<T>))), -kMax<T>);
        EXPECT_EQ(ToRep(mul(FromRep<T>(kMin<T>), V<T>(1))), kMin<T>);
    }
}

TYPED_TEST(CheckedInteger, OverflowNamesTheOperation)
{
    using T = TypeParam;
    const T max = FromRep<T>(kMax<T>);
    const T min = FromRep<T>(kMin<T>);
    ExpectOverflow([&] { add(max, V<T>(1)); }, "add");
    ExpectOverflow([&] { sub(min, V<T>(1)); }, "sub");
    ExpectOverflow([&] { mul(max, V<T>(2)); }, "mul");
    if constexpr (std::is_signed_v<RepOf<T>>) {
        ExpectOverflow([&] { add(min, V<T>(-1)); }, "add");
        ExpectOverflow([&] { sub(max, V<T>(-1)); }, "sub");
        ExpectOverflow([&] { mul(min, V<T>(-1)); }, "mul");
        // The one quotient that does not fit: for Int8, -128 / -1 would be 128.
        ExpectOverflow([&] { Core::div(min, V<T>(-1)); }, "div");
        // Negation reports itself as a subtraction, so callers see "sub" and not "neg".
        ExpectOverflow([&] { neg(min); }, "sub");
    } else {
        ExpectOverflow([&] { sub(V<T>(0), V<T>(1)); }, "sub");
    }
}

TYPED_TEST(CheckedInteger, DivisionByZeroIsArithmetic)
{
    using T = TypeParam;
    ExpectArithmetic([] { Core::div(V<T>(1), V<T>(0)); }, "Divided by zero!");
    ExpectArithmetic([] { rem(V<T>(1), V<T>(0)); }, "Divided by zero!");
    // Zero divided by zero gets the same failure as any other dividend.
    ExpectArithmetic([] { Core::div(V<T>(0), V<T>(0)); }, "Divided by zero!");
}

TYPED_TEST(CheckedInteger, NarrowingNamesTheTargetType)
{
    using T = TypeParam;
    const std::string name(IntegerType<T>::name);
    const std::string above = "The result would be greater than " + name + ".Max.";
    const std::string below = "The result would be less than " + name + ".Min.";
    // The source is an Int64, so for 64-bit unsigned targets, whose maximum lies above INT64_MAX,
    // the largest value that can be passed is INT64_MAX itself.
    EXPECT_EQ(ToRep(narrow<T>(Int64{kMax<T> > INT64_MAX ? INT64_MAX : static_cast<Int64>(kMax<T>)})),
              kMax<T> > INT64_MAX ? static_cast<RepOf<T>>(INT64_MAX) : kMax<T>);
    EXPECT_EQ(ToRep(narrow<T>(static_cast<Int64>(kMin<T>))), kMin<T>);
    if constexpr (sizeof(RepOf<T>) < 8 || !std::is_signed_v<RepOf<T>>) {
        // One above the maximum can be written as an Int64 only for narrower targets, for example
        // 128 for Int8; with an 8-byte type the + 1 could itself overflow.
        if constexpr (sizeof(RepOf<T>) < 8) {
            ExpectOverflow([] { narrow<T>(Int64{static_cast<Int64>(kMax<T>) + 1}); }, above);
        }
    }
    // 64-bit unsigned types are left out because UINT64_MAX is a valid value for them.
    if constexpr (!(sizeof(RepOf<T>) == 8 && !std::is_signed_v<RepOf<T>>)) {
        ExpectOverflow([] { narrow<T>(UInt64{UINT64_MAX}); }, above);
    }
    if constexpr (std::is_signed_v<RepOf<T>>) {
        if constexpr (sizeof(RepOf<T>) < 8) {
            ExpectOverflow([] { narrow<T>(Int64{static_cast<Int64>(kMin<T>) - 1}); }, below);
        }
    } else {
        // Sources narrower than the target count too: -1 must be refused by its sign, not
        // reinterpreted as a large unsigned number.
        ExpectOverflow([] { narrow<T>(Int8{-1}); }, below);
        ExpectOverflow([] { narrow<T>(IntNative{-1}); }, below);
    }
}

TYPED_TEST(CheckedInteger, FloatConversionTruncatesAndChecksTheRange)
{
    using T = TypeParam;
    const std::string name(IntegerType<T>::name);
    EXPECT_EQ(ToRep(floatToInt<T>(7.9)), 7);
    // The range applies to the truncated value, so -0.9 becomes 0 even for unsigned types.
    EXPECT_EQ(ToRep(floatToInt<T>(-0.9)), 0);
    EXPECT_EQ(ToRep(floatToInt<T>(7.5f)), 7);
    EXPECT_EQ(ToRep(floatToInt<T>(Float16::FromFloat32(3.0f))), 3);
    // kMax + 1 and kMin - 1 (or the next float below kMin) are out of range.
    const double upper = std::ldexp(1.0, static_cast<int>(8 * sizeof(RepOf<T>) - (std::is_signed_v<RepOf<T>> ? 1 : 0)));
    ExpectOverflow([&] { floatToInt<T>(upper); }, "The result would be greater than " + name + ".Max.");
    ExpectOverflow([] { floatToInt<T>(1e300); }, "The result would be greater than " + name + ".Max.");
    ExpectOverflow([] { floatToInt<T>(-1e300); }, "The result would be less than " + name + ".Min.");
    if constexpr (std::is_signed_v<RepOf<T>>) {
        EXPECT_EQ(ToRep(floatToInt<T>(-upper)), kMin<T>);
        // For Int8, -128.5 truncates to -128, which fits. For 64-bit types the half is lost to
        // rounding and the argument equals -upper.
        EXPECT_EQ(ToRep(floatToInt<T>(-upper - 0.5)), kMin<T>) << "truncated toward zero when representable";
    } else {
        ExpectOverflow([] { floatToInt<T>(-1.0); }, "The result would be less than " + name + ".Min.");
    }
    // Infinities have a message of their own, apart from finite values such as 1e300 that are
    // merely too large.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        ExpectOverflow([bad] { floatToInt<T>(bad); }, "Casting Infinite or NaN value to integer.");
    }
}

TYPED_TEST(CheckedInteger, ShiftsCheckTheCount)
{
    using T = TypeParam;
    const int width = static_cast<int>(8 * sizeof(RepOf<T>));
    EXPECT_EQ(ToRep(shl(V<T>(1), width - 2)), RepOf<T>(1) << (width - 2));
    // For 8 bits, 127 >> 6 is 1 and 255 >> 6 is 3.
    EXPECT_EQ(ToRep(shr(FromRep<T>(kMax<T>), width - 2)), std::is_signed_v<RepOf<T>> ? 1 : 3);
    // Only the count is checked, not the bits pushed out: for 8 bits, 3 << 7 is 384 and the low
    // byte 128 remains, which Int8 reads as -128.
    EXPECT_EQ(ToRep(shl(V<T>(3), width - 1)), static_cast<RepOf<T>>(RepOf<T>(1) << (width - 1)));
    if constexpr (std::is_signed_v<RepOf<T>>) {
        // Signed values shift arithmetically and keep their sign.
        EXPECT_EQ(ToRep(shr(V<T>(-8), 1)), -4);
    }
    ExpectArithmetic([&] { shl(V<T>(1), width); },
                     "Overshift: Value of right operand is greater than or equal to the width of left operand!");
    // The count has its own type, independent of T. The largest UInt64 must be reported as too
    // large, not taken for -1.
    ExpectArithmetic([&] { shr(V<T>(1), UInt64{UINT64_MAX}); },
                     "Overshift: Value of right operand is greater than or equal to the width of left operand!");
    ExpectArithmetic([] { shl(V<T>(1), Int64{-1}); }, "Overshift: Negative shift count!");
    ExpectArithmetic([] { shr(V<T>(1), Int8{-128}); }, "Overshift: Negative shift count!");
}

TYPED_TEST(CheckedInteger, WrappingOperationsWrap)
{
    using T = TypeParam;
    const T max = FromRep<T>(kMax<T>);
    const T min = FromRep<T>(kMin<T>);
    EXPECT_EQ(ToRep(wrappingAdd(max, V<T>(1))), kMin<T>);
    EXPECT_EQ(ToRep(wrappingSub(min, V<T>(1))), kMax<T>);
    // Holds for signed and unsigned alike: 127 * 127 = 16129 = 63 * 256 + 1, and 255 * 255 = 65025
    // = 254 * 256 + 1.
    EXPECT_EQ(ToRep(wrappingMul(max, max)), 1);
    // The low bits are all ones, which reads as -1 in signed types and as the maximum in unsigned
    // ones.
    EXPECT_EQ(ToRep(wrappingConvert<T>(UInt64{UINT64_MAX})), static_cast<RepOf<T>>(-1));
}

TEST(CheckedInteger, NativeTypesAreNamedApartFromTheFixedWidthOnes)
{
    // Were these aliases, the failure messages could not name IntNative or UIntNative.
    static_assert(!std::is_same_v<IntNative, Int64> && !std::is_same_v<UIntNative, UInt64>);
    static_assert(!std::is_same_v<Rune, UInt32>);
    ExpectOverflow([] { narrow<IntNative>(UInt64{UINT64_MAX}); }, "The result would be greater than IntNative.Max.");
    ExpectOverflow([] { narrow<UIntNative>(Int64{-5}); }, "The result would be less than UIntNative.Min.");
    ExpectOverflow([] { narrow<Int64>(UInt64{UINT64_MAX}); }, "The result would be greater than Int64.Max.");
    ExpectOverflow([] { narrow<UInt32>(Int64{-1}); }, "The result would be less than UInt32.Min.");
}

TEST(Float16, ConversionsRoundToNearestEven)
{
    // Ties show the rounding rule. Just above 1 the step is 0.0009765625, so 1.00048828125 lies
    // halfway and goes down to the even 0x3C00, while 1.00146484375 goes up to the even 0x3C02.
    // 65520 lies halfway between 65504 and 65536 and becomes infinity.
    const std::pair<float, uint16_t> cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {65519.0f, 0x7BFF},
        {5.9604645e-08f, 0x0001},
        {2.9802322e-08f, 0x0000},
        {2.98023259e-08f, 0x0001},
        {1.0009765625f, 0x3C01},
        {1.00048828125f, 0x3C00},
        {1.00146484375f, 0x3C02},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {6.1035156e-05f, 0x0400},
    };
    for (const auto& [value, bits] : cases) {
        EXPECT_EQ(Float16::FromFloat32(value).bits, bits) << value;
    }
    // Tries all 65536 bit patterns. Apart from NaN, which only has to stay NaN, each must come
    // back bit for bit, the negative zero and the subnormals included.
    for (uint32_t bits = 0; bits < 0x10000; ++bits) {
        Float16 h = Float16::FromBits(static_cast<uint16_t>(bits));
        float f = h.ToFloat32();
        if (std::isnan(f)) {
            EXPECT_TRUE(std::isnan(Float16::FromFloat32(f).ToFloat32()));
        } else {
            ASSERT_EQ(Float16::FromFloat32(f).bits, bits) << "round trip of " << bits;
        }
    }
    EXPECT_EQ((Float16::FromFloat32(1.5f) + Float16::FromFloat32(2.25f)).ToFloat32(), 3.75f);
    // Equality goes by value: the zeros differ in bits, 0x8000 and 0x0000.
    EXPECT_TRUE(Float16::FromFloat32(-0.0f) == Float16::FromFloat32(0.0f));
}

} // namespace
