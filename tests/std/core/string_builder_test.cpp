// StringBuilder: capacities and growth, every message, integer texts against std::to_chars by
// append and by toString, strings that keep their bytes, float texts, and the generic appends.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/natives_test_control.h"
#include "std/core/string.h"
#include "std/core/string_builder.h"
#include "tests/std/core/thrown.h"

namespace {

using namespace Quorvel::Core;
using StdCoreTests::Thrown;
using StdCoreTests::ThrownBy;

// Copies the bytes out, so the result stays comparable after the builder has been changed or
// reset.
std::string Text(const String& s)
{
    return std::string(s.View());
}

// Goes through toString, so each content check in this file also exercises that conversion.
std::string Text(StringBuilder* builder)
{
    return Text(builder->toString());
}

// Appends one-byte runes one at a time. While size is at most capacity the builder does not grow,
// so a test gets exactly the free space it asks for: BuilderOf(32, 30) leaves two bytes.
StringBuilder* BuilderOf(Int64 capacity, Int64 size)
{
    StringBuilder* b = New<StringBuilder>(capacity);
    for (Int64 i = 0; i < size; ++i) {
        b->append(Rune{'x'});
    }
    return b;
}

// Uses a letter other than the x of BuilderOf, so appended bytes can be told from the ones already
// there.
String Bytes(Int64 n)
{
    return NewString(std::string(static_cast<size_t>(n), 'b'));
}

// A builder made from content reserves the encoded byte length plus the default 32: "abc" gives 3
// + 32 = 35. An explicit capacity is taken as it is.
TEST(StringBuilder, CapacitiesOfTheConstructors)
{
    StringBuilder* plain = New<StringBuilder>();
    EXPECT_EQ(plain->capacity(), 32);
    EXPECT_EQ(plain->size(), 0);
    EXPECT_EQ(Text(plain), "");
    EXPECT_EQ(New<StringBuilder>(Int64{5})->capacity(), 5);

    StringBuilder* abc = New<StringBuilder>(QV_STR("abc"));
    EXPECT_EQ(abc->size(), 3);
    EXPECT_EQ(abc->capacity(), 35);
    EXPECT_EQ(Text(abc), "abc");

    // U+00E9 takes two bytes in UTF-8, so two runes make four bytes and a capacity of 36, counted
    // in bytes and not in runes.
    const Array<Rune> runes = Array<Rune>::make(2, Rune{0xE9});
    StringBuilder* fromRunes = New<StringBuilder>(runes);
    EXPECT_EQ(Text(fromRunes), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(fromRunes->capacity(), 36);
    EXPECT_EQ(New<StringBuilder>(Array<Rune>::make())->capacity(), 32);

    // U+20AC takes three bytes, so three of them need nine and the capacity is 41.
    StringBuilder* repeated = New<StringBuilder>(Rune{0x20AC}, Int64{3});
    EXPECT_EQ(Text(repeated), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_EQ(repeated->capacity(), 3 * 3 + 32);
    StringBuilder* none = New<StringBuilder>(Rune{'q'}, Int64{0});
    EXPECT_EQ(none->size(), 0);
    EXPECT_EQ(none->capacity(), 32);
}

TEST(StringBuilder, GrowthAndReserve)
{
    // A full buffer of 32 that needs one byte more grows by half, to 48.
    StringBuilder* full = BuilderOf(32, 32);
    full->append(Rune{'y'});
    EXPECT_EQ(full->capacity(), 48);

    StringBuilder* grown = BuilderOf(32, 30);
    grown->append(Bytes(100));
    // 30 + 100 bytes need 130, which is more than half again the old capacity. The result is 146,
    // the need plus 16, half of the old 32.
    EXPECT_EQ(grown->capacity(), 146);
    EXPECT_EQ(grown->size(), 130);

    StringBuilder* reserved = BuilderOf(32, 30);
    reserved->reserve(100);
    // The same need through reserve gives exactly 130, without the extra half that append adds.
    EXPECT_EQ(reserved->capacity(), 130);
    StringBuilder* enough = BuilderOf(32, 30);
    const RawArray<UInt8>* before = enough->data.rawptr;
    // Two bytes are still free, so this request is already met, and a negative one asks for
    // nothing. The unchanged pointer proves that no equal-sized buffer was put in place either.
    enough->reserve(2);
    enough->reserve(-5);
    EXPECT_EQ(enough->capacity(), 32);
    EXPECT_EQ(enough->data.rawptr, before);
    StringBuilder* halfMore = BuilderOf(32, 30);
    halfMore->reserve(10);
    // 40 bytes would do, but growth by half gives 48 and the larger of the two wins.
    EXPECT_EQ(halfMore->capacity(), 48);
    EXPECT_EQ(Text(halfMore), std::string(30, 'x'));
}

TEST(StringBuilder, EveryMessage)
{
    const std::string kArgument = "IllegalArgumentException";
    // Shared by the reset, reserve and append rows, so the checks after the loop can show that
    // none of those failed calls changed it.
    StringBuilder* b = BuilderOf(8, 3);
    // The overflow rows hit two different steps. U+10000 takes four bytes, so half the maximum
    // times four fails in the multiplication. For 'a' the byte count Max - 31 still fits, and
    // adding the default 32 goes one past the maximum. The reserve row fails when 3 bytes in use
    // are added to Max.
    const struct {
        const char* what;
        std::function<void()> call;
        Thrown expected;
    } cases[] = {
        {"capacity 0", [] { New<StringBuilder>(Int64{0}); }, {kArgument, "The capacity should be positive."}},
        {"capacity -1", [] { New<StringBuilder>(Int64{-1}); }, {kArgument, "The capacity should be positive."}},
        {"n -3",
         [] { New<StringBuilder>(Rune{'a'}, Int64{-3}); },
         {kArgument, "Invalid argument 'n': must be non-negative, got -3."}},
        {"n too many",
         [] { New<StringBuilder>(Rune{0x10000}, std::numeric_limits<Int64>::max() / 2); },
         {"OverflowException", "mul"}},
        {"n just too many",
         [] { New<StringBuilder>(Rune{'a'}, std::numeric_limits<Int64>::max() - 31); },
         {"OverflowException", "add"}},
        {"reset(Some(0))",
         [b] { b->reset(Option<Int64>::Some(0)); },
         {kArgument, "Invalid argument 'capacity': must be positive, got Some(0)."}},
        {"reset(Some(-4))",
         [b] { b->reset(Option<Int64>::Some(-4)); },
         {kArgument, "Invalid argument 'capacity': must be positive, got Some(-4)."}},
        {"reserve(Max)", [b] { b->reserve(std::numeric_limits<Int64>::max()); }, {"OverflowException", "add"}},
        {"rune above U+10FFFF",
         [b] { b->append(Rune{0x110000}); },
         {kArgument, "Invalid Unicode scalar value: code point exceeds U+10FFFF."}},
    };
    for (const auto& c : cases) {
        // Class and message are compared together, so the right text from the wrong exception
        // class does not pass.
        EXPECT_EQ(ThrownBy(c.call), c.expected) << c.what;
    }
    EXPECT_EQ(b->capacity(), 8) << "failed calls leave the builder as it was";
    EXPECT_EQ(Text(b), "xxx");
}

TEST(StringBuilder, ResetInstallsANewBuffer)
{
    // A capacity above the default shows that a plain reset goes back to 32 instead of keeping the
    // old size.
    StringBuilder* b = BuilderOf(40, 5);
    const RawArray<UInt8>* old = b->data.rawptr;
    b->reset();
    EXPECT_EQ(b->capacity(), 32);
    EXPECT_EQ(b->size(), 0);
    // The new address matters because strings returned earlier may still point to the old buffer.
    EXPECT_NE(b->data.rawptr, old);
    b->reset(Option<Int64>::Some(7));
    EXPECT_EQ(b->capacity(), 7);
}

// Returned strings share the builder's storage, so they stay intact only if the builder never
// rewrites bytes below its current size and reset moves on to another buffer.
TEST(StringBuilder, ReturnedStringsKeepTheirBytes)
{
    StringBuilder* b = BuilderOf(64, 0);
    b->append(QV_STR("first"));
    const String first = b->toString();
    EXPECT_EQ(first.myData, b->data.rawptr) << "toString shares the buffer";
    // Fits into the free space, so it is written right behind the bytes that first refers to;
    // first keeps its own length and does not see them.
    b->append(QV_STR("+second"));
    const String both = b->toString();
    // If the old buffer were reused, the next append would write over the bytes that both strings
    // still refer to.
    b->reset();
    b->append(QV_STR("overwrite"));
    b->append(b); // self-append doubles the text
    EXPECT_EQ(Text(first), "first");
    EXPECT_EQ(Text(both), "first+second");
    EXPECT_EQ(Text(b), "overwriteoverwrite");

    // Three of four bytes are used, so doubling needs six and forces a new buffer while the old
    // one is still the source of the copy.
    StringBuilder* small = BuilderOf(4, 3);
    const String before = small->toString();
    small->append(small); // grows while appending itself
    EXPECT_EQ(Text(small), "xxxxxx");
    EXPECT_EQ(Text(before), "xxx");
}

// Appends of 0 to 96 bytes (inline copies up to 64, runtime copies above) onto texts that fit,
// fill the buffer exactly, or make it grow; then the builder appended to itself.
TEST(StringBuilder, AppendsOfEveryShortLengthKeepEveryByte)
{
    // Letters cycle through the alphabet, so a byte copied to the wrong place or left out changes
    // the text, which a run of equal letters would hide.
    const auto piece = [](Int64 n, char first) {
        std::string text;
        for (Int64 i = 0; i < n; ++i) {
            text.push_back(static_cast<char>(first + i % 26));
        }
        return text;
    };
    for (Int64 n = 0; n <= 96; ++n) {
        // The last two prefixes depend on the length: 96 - n fills the buffer to the last byte,
        // and one more makes it overflow by one. For n = 40 these are 56 and 57.
        for (const Int64 prefix : {Int64{0}, Int64{1}, Int64{31}, Int64{96 - n}, Int64{96 - n + 1}}) {
            StringBuilder* b = BuilderOf(96, prefix);
            std::string model(static_cast<size_t>(prefix), 'x');
            const std::string text = piece(n, 'a');
            b->append(NewString(text));
            model += text;
            ASSERT_EQ(Text(b), model) << n << " bytes after " << prefix;
            // Shares the buffer with b, so it would show damage done by the self-append below.
            const String before = b->toString();
            b->append(b);
            ASSERT_EQ(Text(b), model + model) << "self-append of " << model.size() << " bytes";
            ASSERT_EQ(Text(before), model);
        }
        StringBuilder* other = New<StringBuilder>(NewString(piece(n, 'A')));
        // Three bytes are free here, so pieces of up to three bytes fit and longer ones make the
        // builder grow.
        StringBuilder* b = BuilderOf(8, 5);
        b->append(other);
        ASSERT_EQ(Text(b), "xxxxx" + piece(n, 'A'));
    }
}

TEST(StringBuilder, EmptyAppendsChangeNothing)
{
    // Completely full, so even a request for one spare byte would show up as a changed capacity.
    StringBuilder* b = BuilderOf(3, 3);
    b->append(QV_STR(""));
    b->append(Array<Rune>::make());
    b->append(New<StringBuilder>());
    b->append(Array<Int64>::make());
    // A null pointer counts as an empty text, the same as the empty C string in the next line.
    b->append(CPointer<const UInt8>{nullptr});
    b->append(reinterpret_cast<const UInt8*>(""));
    EXPECT_EQ(b->capacity(), 3);
    EXPECT_EQ(Text(b), "xxx");
}

TEST(StringBuilder, RunesAndOtherAppends)
{
    StringBuilder* b = New<StringBuilder>();
    // U+00E9 needs two bytes; U+007F is the largest value that needs one.
    b->append(Rune{0xE9});
    b->append(Rune{0x7F});
    EXPECT_EQ(Text(b), "\xC3\xA9\x7F");
    b->reset();
    // Mixes lengths in one array: 'a' takes one byte, U+1F600 four and U+0800, the smallest of its
    // group, three. A wrong total length or a wrong position after a long rune would disturb the
    // final 'a'.
    Array<Rune> runes = Array<Rune>::make(4, Rune{'a'});
    runes.set(1, Rune{0x1F600});
    runes.set(2, Rune{0x800});
    b->append(runes);
    // The literal is split because a hex escape takes as many hex digits as follow, and the last
    // 'a' would be read as part of \x80.
    EXPECT_EQ(Text(b),
              "a\xF0\x9F\x98\x80\xE0\xA0\x80"
              "a");
    b->reset();
    b->append(true);
    b->append(false);
    // 0xFF cannot occur in valid UTF-8; the bytes of a C string are taken over unchanged, without
    // validation.
    b->append(reinterpret_cast<const UInt8*>("\xFF raw"));
    EXPECT_EQ(Text(b), "truefalse\xFF raw");
}

TEST(StringBuilder, GenericAppends)
{
    StringBuilder* b = New<StringBuilder>();
    // The closure gets the index and returns one more, so the elements are 1, 2 and 3. They are
    // appended with no separator between them.
    const Array<Int64> numbers = Array<Int64>::make(
        3, Closure<Int64(Int64)>{[](Object*, Int64 i) { return i + 1; }, nullptr});
    b->append(numbers);
    EXPECT_EQ(Text(b), "123");
    b->reset();
    b->append(Option<Int64>::Some(-5));
    b->append(Unit{});
    b->append(IntNative{-3});
    b->append(UIntNative{3});
    b->append(New<StringBuilder>(QV_STR("<inner>")));
    // The explicit template argument selects the generic append, where a plain call with a Rune
    // could pick the dedicated overload.
    b->append<Rune>(Rune{'r'});
    EXPECT_EQ(Text(b), "Some(-5)()-33<inner>r");
    // Also usable through the interface, and the static call gives the same text as the builder's
    // own method.
    EXPECT_TRUE(IsInstance<ToString>(b));
    EXPECT_EQ(Text(ToString::toString(b)), "Some(-5)()-33<inner>r");
}

TEST(StringBuilder, BuildStringAppendsThePieces)
{
    // Pieces of different types follow each other in argument order, with nothing in between.
    EXPECT_EQ(Text(BuildString(QV_STR("a"), Int64{-1}, QV_STR("b"), UInt32{7}, Rune{'c'}, true)), "a-1b7ctrue");
}

// ---- Integer texts ----

template <typename T>
std::string Reference(T value)
{
    // The longest 64-bit text has 20 characters, so 32 are enough. to_chars writes no terminator,
    // which is why the string is built from the end pointer.
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, end);
}

// Checks a value on both paths to text. The builder starts with one byte, so a longer text also
// has to make room first. A failed ASSERT leaves only this function, and the caller's loop goes on
// with the next value.
template <typename T>
void ExpectTexts(T value)
{
    StringBuilder* b = New<StringBuilder>(Int64{1});
    b->append(value);
    ASSERT_EQ(Text(b), Reference(value)) << "append";
    ASSERT_EQ(Text(toString(value)), Reference(value)) << "toString";
}

TEST(IntegerText, EveryEightAndSixteenBitValue)
{
    // The counter is an Int64 running from -32768 to 65535, so it can pass the largest UInt16 and
    // end the loop. Each range test lets through only values that the following cast keeps
    // unchanged.
    for (Int64 v = std::numeric_limits<Int16>::min(); v <= std::numeric_limits<UInt16>::max(); ++v) {
        if (v >= std::numeric_limits<Int8>::min() && v <= std::numeric_limits<Int8>::max()) {
            ExpectTexts(static_cast<Int8>(v));
        }
        if (v >= 0 && v <= std::numeric_limits<UInt8>::max()) {
            ExpectTexts(static_cast<UInt8>(v));
        }
        if (v <= std::numeric_limits<Int16>::max()) {
            ExpectTexts(static_cast<Int16>(v));
        }
        if (v >= 0) {
            ExpectTexts(static_cast<UInt16>(v));
        }
    }
}

// 0, 1, 9, 10, 99, 100, 101, every power of ten and its neighbours, the largest value, and
// random values of every bit width.
const std::vector<UInt64>& Patterns()
{
    // Built once and reused by later calls. The fixed seed gives the same values in each run, so a
    // failure can be repeated.
    static const std::vector<UInt64> patterns = [] {
        std::vector<UInt64> v = {0, 1, 9, 10, 99, 100, 101, std::numeric_limits<UInt64>::max()};
        for (UInt64 power = 1; power <= 10000000000000000000ULL; power *= 10) {
            v.insert(v.end(), {power - 1, power, power + 1});
            // Leaves before the multiplication would overflow. After 10^19 the product would wrap
            // to 7766279631452241920, which still meets the loop condition, so that condition
            // alone would not end the loop.
            if (power > std::numeric_limits<UInt64>::max() / 10) {
                break;
            }
        }
        std::mt19937_64 random(64);
        for (int i = 0; i < 20000; ++i) {
            // Shifting by 0 to 63 bits spreads the values over short and long numbers; unshifted
            // ones would nearly all have 19 or 20 digits.
            v.push_back(random() >> (random() % 64));
        }
        return v;
    }();
    return patterns;
}

TEST(IntegerText, BoundariesAndRandomValuesOf32And64Bits)
{
    const std::vector<UInt64>& patterns = Patterns();
    for (UInt64 p : patterns) {
        ExpectTexts(p);
        ExpectTexts(static_cast<Int64>(p));
        // The negation is done on the unsigned value, where wrapping is defined: 7 becomes 2^64 -
        // 7, which the cast turns into -7. The 32-bit line below does the same with the low half.
        ExpectTexts(static_cast<Int64>(0 - p));
        ExpectTexts(static_cast<UInt32>(p));
        ExpectTexts(static_cast<Int32>(p));
        ExpectTexts(static_cast<Int32>(0 - static_cast<UInt32>(p)));
    }
    // The smallest Int64 has no positive counterpart, so a conversion that simply negates its
    // input would go wrong on it.
    for (Int64 v : {std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), Int64{-7}}) {
        ExpectTexts(v);
    }
    ExpectTexts(std::numeric_limits<Int32>::min());
    EXPECT_EQ(Text(toString(std::numeric_limits<Int64>::min())), "-9223372036854775808");
    EXPECT_EQ(Text(toString(std::numeric_limits<UInt64>::max())), "18446744073709551615");
    EXPECT_EQ(Text(toString(IntNative{-128})), "-128");
}

// Appends one after another into room that grow never has to make, the last one ending at the
// capacity: each text lands after the one before and leaves every earlier byte as it was.
TEST(IntegerText, AppendsInARowIntoExactRoomKeepEveryEarlierByte)
{
    std::vector<Int64> values = {std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), -1, 0};
    for (UInt64 p : Patterns()) {
        values.insert(values.end(), {static_cast<Int64>(p), static_cast<Int64>(0 - p)});
    }
    // The expected text is built first because its length is the capacity the builder needs.
    std::string expected;
    for (Int64 v : values) {
        // Each value appears once as signed and once as unsigned: -1 adds "-1" and then
        // "18446744073709551615".
        expected += Reference(v) + Reference(static_cast<UInt64>(v));
    }
    StringBuilder* b = New<StringBuilder>(static_cast<Int64>(expected.size()));
    for (Int64 v : values) {
        b->append(v);
        b->append(static_cast<UInt64>(v));
    }
    // An unchanged capacity shows that the builder never grew, so the texts were really written
    // side by side into one buffer.
    EXPECT_EQ(b->capacity(), static_cast<Int64>(expected.size()));
    ASSERT_EQ(Text(b), expected);
}

TEST(IntegerText, DigitCountsAndTheDigitTable)
{
    EXPECT_EQ(calcNumLen(0), 1);
    // Holds 10^(digits - 1), the smallest number with that many digits. At digits = 3 the loop
    // checks that 100 has three digits and 99 has two.
    UInt64 power = 1;
    for (Int64 digits = 1; digits <= 20; ++digits) {
        EXPECT_EQ(calcNumLen(power), digits);
        if (digits > 1) {
            EXPECT_EQ(calcNumLen(power - 1), digits - 1);
        }
        // 10^19 is the last power of ten that fits in 64 bits, so the final round must not
        // multiply again.
        if (digits < 20) {
            power *= 10;
        }
    }
    EXPECT_EQ(calcNumLen(std::numeric_limits<UInt64>::max()), 20);
    ASSERT_EQ(digits100.size(), 200);
    for (Int64 k = 0; k < 100; ++k) {
        // Two characters per number from 0 to 99, with a leading zero: entry 7 is "07", and entry
        // 42 sits at indices 84 and 85 as '4' and '2'.
        EXPECT_EQ(digits100[2 * k], '0' + k / 10);
        EXPECT_EQ(digits100[2 * k + 1], '0' + k % 10);
    }
    // numberToString writes exactly the digits, ending at index end - 1.
    const Array<UInt8> target = Array<UInt8>::make(8, UInt8{'.'});
    // With end 6 the four digits take indices 2 to 5, and the dots on both sides show that nothing
    // else was touched.
    numberToString(4096, 6, target);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.rawptr->Elements()), 8), "..4096..");
}

TEST(IntegerText, DigitsOutsideTheTargetReportTheFirstFailingIndex)
{
    // Digits are written last to first; those before the failing index stay written.
    const struct {
        UInt64 value;
        // The index just after the last digit, so the last digit goes to end - 1.
        Int64 end;
        Int64 size;
        const char* bytes;
        // Null marks the row that must succeed.
        const char* message;
    } cases[] = {
        {12345, 5, 4, "....", "Index out of bounds: index is '4', but array size is '4'."},
        {12345, 3, 4, "345.", "Index out of bounds: index is '-1', but array size is '4'."},
        {12345, 4, 4, "2345", "Index out of bounds: index is '-1', but array size is '4'."},
        {7, 0, 4, "....", "Index out of bounds: index is '-1', but array size is '4'."},
        {7, 1, 0, "", "Index out of bounds: index is '0', but array size is '0'."},
        {12345, 5, 5, "12345", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh target full of dots for each row, so unwritten places can be seen. For 12345
        // ending at 3, the digits 5, 4 and 3 go to indices 2, 1 and 0, the next one fails at -1,
        // and "345." remains. Ending at 5 in a target of four, the very first write fails and all
        // dots stay.
        const Array<UInt8> target = Array<UInt8>::make(c.size, UInt8{'.'});
        const Thrown thrown = ThrownBy([&] { numberToString(c.value, c.end, target); });
        const Thrown expected = c.message != nullptr ? Thrown{"IndexOutOfBoundsException", c.message} : Thrown{};
        EXPECT_EQ(thrown, expected) << c.value << " ending at " << c.end;
        // The length is passed explicitly because the array has no terminator, and it may be 0.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.rawptr->Elements()), static_cast<size_t>(c.size)),
                  c.bytes)
            << c.value << " ending at " << c.end;
    }
}

TEST(IntegerText, AnIntegerAppendedIntoSpareCapacityAllocatesNothing)
{
    StringBuilder* b = New<StringBuilder>(Int64{64});
    // Read after the builder exists, so only the three appends count. They need 14 + 2 + 2 = 18 of
    // the 64 bytes.
    const int64_t before = QvStandIn_AllocatedBytes();
    b->append(Int64{-1234567890123});
    b->append(UInt64{42});
    b->append(Int8{-8});
    // Compared before Text is called, so that whatever the conversion allocates does not count.
    EXPECT_EQ(QvStandIn_AllocatedBytes(), before);
    EXPECT_EQ(Text(b), "-123456789012342-8");
}

// ---- Floats, Bool, Unit, Rune ----

TEST(ValueText, FloatsGoThroughTheNativeText)
{
    // Widening 0.1f to Float64 keeps the rounding error of the shorter type, so its text is
    // 0.10000000149011612 and not 0.1. Negative zero keeps its sign.
    const struct {
        Float64 value;
        const char* text;
    } cases[] = {{0.1, "0.1"}, {-0.0, "-0"}, {1e300, "1e+300"}, {static_cast<Float64>(0.1f), "0.10000000149011612"}};
    for (const auto& c : cases) {
        StringBuilder* b = New<StringBuilder>();
        b->append(c.value);
        EXPECT_EQ(Text(b), c.text);
        EXPECT_EQ(Text(toString(c.value)), c.text);
    }
    StringBuilder* b = New<StringBuilder>();
    // A Float32 gives the same digits as its Float64 value. 0.5 is exact in Float16, so it comes
    // out short, directly behind the first text.
    b->append(0.1f);
    b->append(Float16::FromFloat32(0.5f));
    EXPECT_EQ(Text(b), "0.100000001490116120.5");
    EXPECT_EQ(Text(toString(0.1f)), "0.10000000149011612");
    EXPECT_EQ(Text(toString(Float16::FromFloat32(-2.0f))), "-2");
}

TEST(ValueText, ANullFloatTextAppendsNothing)
{
    StringBuilder* b = New<StringBuilder>(QV_STR("x"));
    // Two failures, one for the append and one for the toString that follows; the third conversion
    // must work again.
    QvStandIn_FailNextFloatTexts(2);
    b->append(2.5);
    const String text = toString(2.5);
    // The failed append leaves the earlier text as it was instead of throwing.
    EXPECT_EQ(Text(b), "x");
    EXPECT_EQ(Text(text), "");
    // The result is a real String of length zero, so callers can use it like any other.
    EXPECT_EQ(text.length, 0u);
    b->append(2.5);
    EXPECT_EQ(Text(b), "x2.5") << "the failures were used up";
}

// A Rune becomes its plain UTF-8 bytes, without quotes or a code point notation.
TEST(ValueText, BoolUnitAndRune)
{
    EXPECT_EQ(Text(toString(true)), "true");
    EXPECT_EQ(Text(toString(false)), "false");
    EXPECT_EQ(Text(toString(Unit{})), "()");
    EXPECT_EQ(Text(toString(Rune{0x20AC})), "\xE2\x82\xAC");
    EXPECT_EQ(Text(toString(Rune{'a'})), "a");
}

} // namespace
