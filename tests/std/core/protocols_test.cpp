// The comparison, equality and countable protocols: the float rules, the defaults of a user
// type, next/position of the integers and Rune, Ordering, max and min.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "std/core/comparable.h"
#include "std/core/countable.h"
#include "std/core/hashable.h"
#include "std/core/to_string.h"
#include "tests/std/core/thrown.h"

namespace ProtocolTests {

using namespace Quorvel::Core;

// Counts its compare and == calls; the operators are all defaults.
struct Counted {
    Int64 v;
    // The counter is shared by all instances, so a test must reset it before it counts calls.
    static inline int compares = 0;
};
// Own ==, default != (Equatable only).
struct OwnEquals {
    Int64 v;
    static inline int equalsCalls = 0;
};
// Own compare and own ==: the default != must call that ==, not compare.
struct CompareAndEquals {
    Int64 v;
    static inline int compares = 0;
    static inline int equalsCalls = 0;
};

} // namespace ProtocolTests

template <>
struct Quorvel::Core::ComparableTrait<ProtocolTests::Counted> : ComparableDefaults<ProtocolTests::Counted> {
    // Only compare is supplied; the operators come from the defaults, and each call that reaches
    // this function is counted.
    static Ordering compare(const ProtocolTests::Counted& a, const ProtocolTests::Counted& b)
    {
        ++ProtocolTests::Counted::compares;
        return a.v < b.v ? Ordering::LT : (a.v > b.v ? Ordering::GT : Ordering::EQ);
    }
};

template <>
struct Quorvel::Core::EquatableTrait<ProtocolTests::OwnEquals> : EquatableDefaults<ProtocolTests::OwnEquals> {
    // Counting here lets a test prove that the inherited notEquals goes through this function.
    static Bool equals(const ProtocolTests::OwnEquals& a, const ProtocolTests::OwnEquals& b)
    {
        ++ProtocolTests::OwnEquals::equalsCalls;
        return a.v == b.v;
    }
};

template <>
struct Quorvel::Core::ComparableTrait<ProtocolTests::CompareAndEquals>
    : ComparableDefaults<ProtocolTests::CompareAndEquals> {
    using T = ProtocolTests::CompareAndEquals;
    static Ordering compare(const T& a, const T& b)
    {
        ++T::compares;
        return a.v < b.v ? Ordering::LT : (a.v > b.v ? Ordering::GT : Ordering::EQ);
    }
    // This replaces the inherited equality, and it disagrees with compare on purpose: 3 and 13 are
    // equal here, while compare gives LT.
    static Bool equals(const T& a, const T& b)
    {
        ++T::equalsCalls;
        return a.v % 10 == b.v % 10; // distinguishable from compare's EQ
    }
};

namespace ProtocolTests {
namespace {

using StdCoreTests::ThrownBy;

// One row of expected results for a pair: the three-way value and the six operators.
struct Expected {
    Ordering compare;
    bool eq, ne, lt, le, gt, ge;
};

// From the rules: compare is LT/GT/EQ with EQ whenever a NaN is involved; the operators are IEEE.
Expected Rules(double a, double b)
{
    const bool unordered = std::isnan(a) || std::isnan(b);
    // Two zeros of opposite sign are neither less nor greater, so they fall through to EQ, as IEEE
    // equality also has it.
    const Ordering c = unordered ? Ordering::EQ : (a < b ? Ordering::LT : (a > b ? Ordering::GT : Ordering::EQ));
    // With a NaN operand every operator is false except !=, although compare says EQ. The
    // operators therefore cannot be derived from compare for floats.
    if (unordered) {
        return {c, false, true, false, false, false, false};
    }
    return {c, a == b, a != b, a<b, a <= b, a> b, a >= b};
}

template <typename F, typename Make>
void CheckFloatMatrix(Make make)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each value here has an exact counterpart in all three float widths, so results worked out on
    // doubles also hold after the conversion by make. The six values give 36 ordered pairs,
    // including each value against itself.
    const double values[] = {nan, -0.0, 0.0, 1.0, inf, -inf};
    static_assert(Comparable<F> && Equatable<F>);
    using C = ComparableTrait<F>;
    for (double a : values) {
        for (double b : values) {
            const Expected e = Rules(a, b);
            const F x = make(a);
            const F y = make(b);
            SCOPED_TRACE(std::to_string(a) + " vs " + std::to_string(b));
            EXPECT_EQ(C::compare(x, y), e.compare);
            EXPECT_EQ(C::equals(x, y), e.eq);
            EXPECT_EQ(C::notEquals(x, y), e.ne);
            EXPECT_EQ(C::less(x, y), e.lt);
            EXPECT_EQ(C::lessOrEqual(x, y), e.le);
            EXPECT_EQ(C::greater(x, y), e.gt);
            EXPECT_EQ(C::greaterOrEqual(x, y), e.ge);
            // The same expectations are applied through EquatableTrait, so the two protocols
            // cannot drift apart, above all on NaN.
            EXPECT_EQ(EquatableTrait<F>::equals(x, y), e.eq) << "Equatable through the comparison protocol";
            EXPECT_EQ(EquatableTrait<F>::notEquals(x, y), e.ne);
        }
    }
}

TEST(FloatComparison, CompareIsEqOnNaNWhileTheOperatorsAreIeee)
{
    CheckFloatMatrix<Float64>([](double v) { return v; });
    CheckFloatMatrix<Float32>([](double v) { return static_cast<float>(v); });
    CheckFloatMatrix<Float16>([](double v) { return Float16::FromFloat32(static_cast<float>(v)); });
}

TEST(FloatComparison, Float16IsWidenedExactly)
{
    // The two largest Float16 values below 1 differ only in the last bit.
    const Float16 a = Float16::FromBits(0x3BFE);
    const Float16 b = Float16::FromBits(0x3BFF);
    EXPECT_EQ(ComparableTrait<Float16>::compare(a, b), Ordering::LT);
    EXPECT_TRUE(ComparableTrait<Float16>::less(a, b));
}

TEST(ProtocolDefaults, EachComparableDefaultCallsCompareOnce)
{
    using C = ComparableTrait<Counted>;
    static_assert(Comparable<Counted> && Equatable<Counted>);
    struct Case {
        const char* name;
        // Plain function pointers let one table hold functions of both traits.
        Bool (*op)(const Counted&, const Counted&);
        bool lt, eq, gt; // result for 1 vs 2, 2 vs 2, 3 vs 2
    };
    const Case cases[] = {
        {"==", &C::equals, false, true, false},
        {"!=", &C::notEquals, true, false, true},
        {">", &C::greater, false, false, true},
        {">=", &C::greaterOrEqual, false, true, true},
        {"<", &C::less, true, false, false},
        {"<=", &C::lessOrEqual, true, true, false},
        {"Equatable ==", &EquatableTrait<Counted>::equals, false, true, false},
        {"Equatable !=", &EquatableTrait<Counted>::notEquals, true, false, true},
    };
    for (const Case& c : cases) {
        // The left value runs over 1, 2 and 3 against a fixed 2, so index v - 1 picks the less,
        // equal and greater result in turn.
        const bool expected[] = {c.lt, c.eq, c.gt};
        for (Int64 v = 1; v <= 3; ++v) {
            // The reset before each call makes the count belong to a single operator. An operator
            // such as <= that asked for both less and equal would show 2.
            Counted::compares = 0;
            EXPECT_EQ(c.op(Counted{v}, Counted{2}), expected[v - 1]) << c.name << " " << v;
            EXPECT_EQ(Counted::compares, 1) << c.name;
        }
    }
}

TEST(ProtocolDefaults, DefaultNotEqualsNegatesTheTypesOwnEquals)
{
    OwnEquals::equalsCalls = 0;
    EXPECT_FALSE(EquatableTrait<OwnEquals>::notEquals(OwnEquals{4}, OwnEquals{4}));
    EXPECT_TRUE(EquatableTrait<OwnEquals>::notEquals(OwnEquals{4}, OwnEquals{5}));
    // One call per notEquals shows that the negation uses the type's own equality and evaluates it
    // once.
    EXPECT_EQ(OwnEquals::equalsCalls, 2);

    using T = CompareAndEquals;
    T::compares = 0;
    T::equalsCalls = 0;
    EXPECT_FALSE(ComparableTrait<T>::notEquals(T{3}, T{13})) << "its own == says equal, compare would not";
    EXPECT_FALSE(EquatableTrait<T>::notEquals(T{3}, T{13}));
    EXPECT_TRUE(EquatableTrait<T>::equals(T{3}, T{13}));
    // Two calls to notEquals and one to equals make three. The zero count of compare below shows
    // that none of them took the other route.
    EXPECT_EQ(T::equalsCalls, 3);
    EXPECT_EQ(T::compares, 0);
}

TEST(BuiltinComparison, IntegersNativesAndRunesOrderByValue)
{
    EXPECT_EQ(ComparableTrait<Int8>::compare(-1, 1), Ordering::LT);
    // Read as a signed byte, 255 would be -1 and sort below 1; GT shows an unsigned comparison.
    EXPECT_EQ(ComparableTrait<UInt8>::compare(255, 1), Ordering::GT);
    EXPECT_EQ(ComparableTrait<Int64>::compare(7, 7), Ordering::EQ);
    const IntNative minus{-5}, plus{3};
    EXPECT_EQ(ComparableTrait<IntNative>::compare(minus, plus), Ordering::LT);
    EXPECT_TRUE(ComparableTrait<IntNative>::less(minus, plus));
    EXPECT_TRUE(ComparableTrait<IntNative>::notEquals(minus, plus));
    // Inverting zero sets all bits, the largest unsigned value at whatever width the platform
    // gives a pointer.
    const UIntNative big{~uintptr_t{0}}, one{1};
    EXPECT_TRUE(ComparableTrait<UIntNative>::greater(big, one)) << "unsigned";
    EXPECT_TRUE(ComparableTrait<UIntNative>::lessOrEqual(one, one));
    EXPECT_TRUE(ComparableTrait<Rune>::less(Rune{'a'}, Rune{0x10FFFF}));
    EXPECT_TRUE(ComparableTrait<Rune>::greaterOrEqual(Rune{'b'}, Rune{'a'}));
    EXPECT_TRUE(EquatableTrait<Rune>::equals(Rune{'x'}, Rune{'x'}));
}

TEST(BuiltinEquality, BoolAndUnit)
{
    // Bool and Unit can be tested for equality but have no order, and this is settled at compile
    // time.
    static_assert(Equatable<Bool> && Equatable<Unit> && !Comparable<Bool> && !Comparable<Unit>);
    EXPECT_TRUE(EquatableTrait<Unit>::equals(Unit{}, Unit{}));
    EXPECT_FALSE(EquatableTrait<Unit>::notEquals(Unit{}, Unit{}));
    EXPECT_TRUE(EquatableTrait<Bool>::equals(true, true));
    EXPECT_TRUE(EquatableTrait<Bool>::notEquals(true, false));
    EXPECT_FALSE(EquatableTrait<Bool>::equals(false, true));
}

TEST(OrderingValue, OrdersLtEqGtAndHasItsHashAndText)
{
    using C = ComparableTrait<Ordering>;
    const Ordering lt = Ordering::LT, eq = Ordering::EQ, gt = Ordering::GT;
    EXPECT_TRUE(C::less(lt, eq));
    EXPECT_TRUE(C::less(eq, gt));
    EXPECT_EQ(C::compare(gt, lt), Ordering::GT);
    EXPECT_EQ(C::compare(lt, gt), Ordering::LT);
    EXPECT_EQ(C::compare(eq, eq), Ordering::EQ);
    EXPECT_EQ(C::compare(gt, eq), Ordering::GT);
    // The hashes 1, 2 and 3 follow the order LT, EQ, GT.
    EXPECT_EQ(HashableTrait<Ordering>::hashCode(lt), 1);
    EXPECT_EQ(HashableTrait<Ordering>::hashCode(eq), 2);
    EXPECT_EQ(HashableTrait<Ordering>::hashCode(gt), 3);
    EXPECT_EQ(toString(lt).View(), "Ordering.LT");
    EXPECT_EQ(toString(gt).View(), "Ordering.GT");
    EXPECT_EQ(ToStringTrait<Ordering>::toString(eq).View(), "Ordering.EQ");
}

// next against an unsigned wrap reference, position against the extension of the width.
template <typename T>
void CheckCountable(std::mt19937_64& random)
{
    using Rep = RepOf<T>;
    using U = std::make_unsigned_t<Rep>;
    static_assert(Countable<T>);
    // The reference cuts both operands to the type's width as unsigned values, adds them and cuts
    // the sum again, so no signed overflow can occur. For Int8, 127 + 1 becomes 0x7F + 0x01 =
    // 0x80, which reads back as -128.
    auto reference = [](T v, Int64 n) {
        return static_cast<T>(
            static_cast<Rep>(static_cast<U>(static_cast<U>(static_cast<Rep>(v)) + static_cast<U>(n))));
    };
    // Several steps vanish in narrow types: 256 is 0 modulo 2^8, 65536 is 0 modulo 2^16, and 2^32
    // is 0 for 32 bits and below. The neighbour 2^32 + 1 then acts as a step of 1.
    const Int64 edges[] = {0,
                           1,
                           -1,
                           2,
                           std::numeric_limits<Int64>::max(),
                           std::numeric_limits<Int64>::min(),
                           Int64{1} << 32,
                           (Int64{1} << 32) + 1,
                           255,
                           256,
                           -256,
                           65536};
    // For unsigned types the minimum repeats 0 and -1 repeats the maximum; the repeats only run
    // the same checks again.
    const Rep values[] = {0, 1, std::numeric_limits<Rep>::max(), std::numeric_limits<Rep>::min(), static_cast<Rep>(-1)};
    for (Rep v : values) {
        for (Int64 n : edges) {
            // The unary plus promotes 8-bit values to int, so a failure message shows a number
            // instead of a character.
            EXPECT_EQ(CountableTrait<T>::next(static_cast<T>(v), n), reference(static_cast<T>(v), n)) << +v << " " << n;
        }
        // Signed values keep their sign when widened, and unsigned ones are extended with zeros.
        // Only UInt64 values above the Int64 maximum come out negative.
        const Int64 position = std::is_signed_v<Rep> ? static_cast<Int64>(v)
                                                     : static_cast<Int64>(static_cast<UInt64>(v));
        EXPECT_EQ(CountableTrait<T>::position(static_cast<T>(v)), position);
    }
    for (int i = 0; i < 2000; ++i) {
        // The random word is cut to the width of the type, so narrow types still cover their whole
        // range, while the step stays a full 64-bit value.
        const auto v = static_cast<T>(static_cast<Rep>(random()));
        const auto n = static_cast<Int64>(random());
        ASSERT_EQ(CountableTrait<T>::next(v, n), reference(v, n));
    }
}

TEST(Countable, IntegersWrapByName)
{
    // The fixed seed gives the same values on every run. One generator is passed on by reference,
    // so the order of the calls below decides which values each type gets.
    std::mt19937_64 random(7);
    CheckCountable<Int8>(random);
    CheckCountable<Int16>(random);
    CheckCountable<Int32>(random);
    CheckCountable<Int64>(random);
    CheckCountable<IntNative>(random);
    CheckCountable<UInt8>(random);
    CheckCountable<UInt16>(random);
    CheckCountable<UInt32>(random);
    CheckCountable<UInt64>(random);
    CheckCountable<UIntNative>(random);
}

TEST(Countable, EdgeList)
{
    EXPECT_EQ(CountableTrait<Int8>::next(127, 1), -128);
    EXPECT_EQ(CountableTrait<UInt8>::next(0, -1), 255);
    // 200 + 100 = 300, and 300 - 256 = 44.
    EXPECT_EQ(CountableTrait<UInt8>::next(200, 100), 44);
    EXPECT_EQ(CountableTrait<Int64>::next(std::numeric_limits<Int64>::max(), 1), std::numeric_limits<Int64>::min());
    // The largest UInt64 has all 64 bits set, which reads as -1 in an Int64; the UInt32 maximum
    // below still fits and stays positive.
    EXPECT_EQ(CountableTrait<UInt64>::position(std::numeric_limits<UInt64>::max()), -1);
    EXPECT_EQ(CountableTrait<UInt32>::position(std::numeric_limits<UInt32>::max()), 4294967295);
    EXPECT_EQ(CountableTrait<Int8>::position(-1), -1);
}

TEST(Countable, RuneNextStaysAmongScalarValues)
{
    const StdCoreTests::Thrown invalid{"OverflowException", "in Rune(num), num is not a valid Unicode scalar value!"};
    using C = CountableTrait<Rune>;
    EXPECT_EQ(C::next(Rune{'a'}, 1), Rune{'b'});
    EXPECT_EQ(C::next(Rune{'a'}, (Int64{1} << 32) + 1), Rune{'b'}) << "only the low 32 bits of n";
    // Only the result has to be a scalar value: 0xD7FF + 0x802 = 0xE001 steps right over the
    // surrogates and is accepted.
    EXPECT_EQ(C::next(Rune{0xD7FF}, 0x802), Rune{0xE001});
    EXPECT_EQ(C::next(Rune{0x10FFFF}, -0x10FFFF), Rune{0});
    // One step up lands on 0xD800, the first surrogate, and one step down from 0xE000 below lands
    // on 0xDFFF, the last. Neither is skipped over; both throw.
    EXPECT_EQ(ThrownBy([&] { (void)C::next(Rune{0xD7FF}, 1); }), invalid);
    EXPECT_EQ(ThrownBy([&] { (void)C::next(Rune{0xE000}, -1); }), invalid);
    EXPECT_EQ(ThrownBy([&] { (void)C::next(Rune{0x10FFFF}, 1); }), invalid);
    EXPECT_EQ(ThrownBy([&] { (void)C::next(Rune{0}, -1); }), invalid) << "wraps to 0xFFFFFFFF";
    EXPECT_EQ(C::position(Rune{0x10FFFF}), 0x10FFFF);
}

TEST(CheckedRune, RefusesSurrogatesAndValuesAboveTheMaximum)
{
    const StdCoreTests::Thrown invalid{"OverflowException", "in Rune(num), num is not a valid Unicode scalar value!"};
    EXPECT_EQ(toRune(Int64{0x10FFFF}), Rune{0x10FFFF});
    EXPECT_EQ(toRune(UInt8{0}), Rune{0});
    // The list takes both ends of the surrogate range, the first value above the maximum, and
    // negatives. The low 32 bits of the Int64 minimum are all zero, so a check made after
    // narrowing would wrongly accept it as Rune 0.
    for (Int64 bad : {Int64{-1}, Int64{0xD800}, Int64{0xDFFF}, Int64{0x110000}, std::numeric_limits<Int64>::min()}) {
        EXPECT_EQ(ThrownBy([&] { (void)toRune(bad); }), invalid) << bad;
    }
}

} // namespace

// Equal values told apart by a tag that the comparison ignores.
QV_STRUCT_FORWARD(Tagged, "tests:Tagged");
struct Tagged {
    Int64 value;
    Int64 tag;
    // Both fields are plain integers, so there are no object references to report.
    static constexpr ReferenceSlots qvReferenceSlots() { return {}; }
};
QV_DEFINE_STRUCT(Tagged);

} // namespace ProtocolTests

template <>
struct Quorvel::Core::ComparableTrait<ProtocolTests::Tagged> : ComparableDefaults<ProtocolTests::Tagged> {
    // The tag takes no part, so two values can tie here and still be told apart by a test.
    static Ordering compare(const ProtocolTests::Tagged& a, const ProtocolTests::Tagged& b)
    {
        return a.value < b.value ? Ordering::LT : (a.value > b.value ? Ordering::GT : Ordering::EQ);
    }
};

namespace ProtocolTests {
namespace {

Array<Tagged> Tags(std::initializer_list<Tagged> items)
{
    // The array is created at full size with default elements and then overwritten in order, so
    // positions follow the list. An empty list gives an empty array.
    Array<Tagged> a = Array<Tagged>::make(static_cast<Int64>(items.size()), Tagged{});
    Int64 i = 0;
    for (const Tagged& t : items) {
        a.set(i++, t);
    }
    return a;
}

TEST(Extremes, TiesKeepTheSecondValueThenTheEarliestElement)
{
    const Tagged x1{5, 1}, x2{5, 2}, y{1, 3}, z{2, 4};
    // Between the first two arguments a tie goes to the second, so tag 2 is expected.
    EXPECT_EQ(max(x1, x2, Tags({})).tag, 2);
    // Here x1 beats y, and x2 from the array only ties with it. An array element must be strictly
    // better to replace the current result, so tag 1 stays.
    EXPECT_EQ(max(y, x1, Tags({x2})).tag, 1);
    EXPECT_EQ(max(y, z, Tags({x1, x2})).tag, 1);
    EXPECT_EQ(min(x1, x2, Tags({})).tag, 2);
    const Tagged s1{0, 5}, s2{0, 6};
    EXPECT_EQ(min(x1, s1, Tags({s2})).tag, 5);
    // The first two tie and leave x2; s1 is smaller and replaces it, and s2 merely equals s1, so
    // tag 5 remains.
    EXPECT_EQ(min(x1, x2, Tags({s1, s2})).tag, 5);
}

TEST(Extremes, OfNumbers)
{
    Array<Int64> others = Array<Int64>::make(3, Int64{0});
    others.set(0, 5);
    others.set(1, 9);
    others.set(2, 3);
    // The 9 sits in the middle of the array, so looking only at its first or last element would
    // miss it.
    EXPECT_EQ(max<Int64>(1, 2, others), 9);
    EXPECT_EQ(min<Int64>(1, 2, others), 1);
    // With no further elements the result comes from the first two arguments alone.
    EXPECT_EQ(max<Int64>(1, 2, Array<Int64>::make()), 2);
    EXPECT_EQ(min<Int64>(1, 2, Array<Int64>::make()), 1);
}

} // namespace
} // namespace ProtocolTests
