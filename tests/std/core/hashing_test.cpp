// Hashing: the exact values of DefaultHasher, wyhash, wyrand and the builtin hash codes, wyhash
// against an independent byte-loop reference, and mix against a wide product on every target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "std/core/array.h"
#include "std/core/hashable.h"
#include "std/core/string.h"

namespace HashingTests {

using namespace Quorvel::Core;

// A Hasher class that keeps a DefaultHasher and counts the writes through its table.
QV_CLASS_FORWARD(CountingHasher, "tests:CountingHasher");
// The functions are static and take the object as self, which is the shape the method table below
// stores. Only write touches the counter; finish and reset pass straight to inner.
struct CountingHasher : Object {
    DefaultHasher inner;
    Int64 writes;

    // writes is not assigned here, so a test that expects an exact count relies on a new object
    // starting with it at zero.
    void init() { inner = DefaultHasher::make(); }
    static CountingHasher* of(Object* self) { return static_cast<CountingHasher*>(self); }
    // One template supplies a table entry per value type; V picks the overload of inner.write, so
    // each type is hashed just as a plain DefaultHasher would hash it.
    template <typename V>
    static Unit write(Object* self, V value)
    {
        of(self)->writes += 1;
        return of(self)->inner.write(value);
    }
    static Int64 finish(Object* self) { return of(self)->inner.finish(); }
    static Unit reset(Object* self) { return of(self)->inner.reset(); }
};

// The entries are positional, so they must stay in the order in which Hasher::Methods declares its
// fields.
constexpr Hasher::Methods kCountingAsHasher = {
    &CountingHasher::finish,         &CountingHasher::reset,          &CountingHasher::write<Bool>,
    &CountingHasher::write<Rune>,    &CountingHasher::write<Int8>,    &CountingHasher::write<Int16>,
    &CountingHasher::write<Int32>,   &CountingHasher::write<Int64>,   &CountingHasher::write<UInt8>,
    &CountingHasher::write<UInt16>,  &CountingHasher::write<UInt32>,  &CountingHasher::write<UInt64>,
    &CountingHasher::write<Float16>, &CountingHasher::write<Float32>, &CountingHasher::write<Float64>,
    &CountingHasher::write<String>};
QV_DEFINE_CLASS(CountingHasher, Object, QV_MTABLE(CountingHasher, Hasher, kCountingAsHasher));

namespace {

// The 128-bit product from 16-bit limbs (no wide type, no 32-bit halves), folded.
UInt64 SchoolbookMix(UInt64 a, UInt64 b)
{
    // Base 2^16 digits of the product, least significant first.
    UInt64 limbs[8] = {};
    for (int i = 0; i < 4; ++i) {
        UInt64 carry = 0;
        for (int j = 0; j < 4; ++j) {
            // This cannot overflow: the largest sum is 0xFFFF * 0xFFFF + 0xFFFF + 0xFFFF =
            // 0xFFFFFFFF, so the carry also fits in 16 bits.
            const UInt64 t = ((a >> (16 * i)) & 0xFFFF) * ((b >> (16 * j)) & 0xFFFF) + limbs[i + j] + carry;
            limbs[i + j] = t & 0xFFFF;
            carry = t >> 16;
        }
        // Earlier rows reach limbs[i + 3] at most, so this limb is still zero and holds just the
        // carry, already below 2^16.
        limbs[i + 4] += carry;
    }
    UInt64 lo = 0, hi = 0;
    for (int k = 0; k < 4; ++k) {
        lo |= limbs[k] << (16 * k);
        hi |= limbs[k + 4] << (16 * k);
    }
    return lo ^ hi;
}

// The first byte ends up most significant: 01 02 03 04 reads as 0x01020304. n may be at most 8,
// and the caller keeps at + n within the vector, as the index is not checked.
UInt64 ReadBigEndian(const std::vector<UInt8>& d, size_t at, int n)
{
    UInt64 v = 0;
    for (int k = 0; k < n; ++k) {
        v = (v << 8) | d[at + k];
    }
    return v;
}

// The hash steps written out over a byte vector with the schoolbook mix.
Int64 ReferenceWyhash(const std::vector<UInt8>& d, size_t start, size_t n, UInt64 seed)
{
    const auto m = SchoolbookMix;
    // The seed is mixed before the length is looked at, so the hash of empty input still depends
    // on it.
    seed ^= m(seed ^ SECRET0, SECRET1);
    if (n == 0) {
        return static_cast<Int64>(seed);
    }
    size_t p = start;
    UInt64 a, b;
    if (n <= 3) {
        // Three reads cover one to three bytes by repeating some: length 1 takes byte 0 three
        // times, length 2 takes bytes 0, 1, 1 and length 3 takes bytes 0, 1, 2.
        a = (UInt64{d[p]} << 16) | (UInt64{d[p + (n >> 1)]} << 8) | d[p + n - 1];
        b = 0;
    } else if (n == 4) {
        a = b = ReadBigEndian(d, p, 4);
    } else if (n < 8) {
        // The two reads overlap so that no byte is missed: length 5 reads bytes 0-3 and 1-4.
        a = ReadBigEndian(d, p, 4);
        b = ReadBigEndian(d, p + n - 4, 4);
    } else if (n <= 16) {
        a = ReadBigEndian(d, p, 8);
        b = ReadBigEndian(d, p + n - 8, 8);
    } else {
        size_t i = n;
        // Three lanes start from the same seed and take 16 bytes each per round. The comparison is
        // strict, so 1 to 48 bytes are left for the steps below: length 48 skips the rounds, and
        // length 96 runs one and leaves 48.
        if (i > 48) {
            UInt64 see1 = seed, see2 = seed;
            while (i > 48) {
                seed = m(ReadBigEndian(d, p, 8) ^ SECRET1, ReadBigEndian(d, p + 8, 8) ^ seed);
                see1 = m(ReadBigEndian(d, p + 16, 8) ^ SECRET2, ReadBigEndian(d, p + 24, 8) ^ see1);
                see2 = m(ReadBigEndian(d, p + 32, 8) ^ SECRET3, ReadBigEndian(d, p + 40, 8) ^ see2);
                p += 48;
                i -= 48;
            }
            seed ^= see1 ^ see2;
        }
        for (; i > 16; i -= 16, p += 16) {
            seed = m(ReadBigEndian(d, p, 8) ^ SECRET1, ReadBigEndian(d, p + 8, 8) ^ seed);
        }
        // The last 16 bytes of the input, which may reach back into bytes already mixed. Length 17
        // leaves i = 1 with p at start + 16, so the reads begin at start + 1; more than 16 bytes
        // in total keeps this inside the input.
        a = ReadBigEndian(d, p + i - 16, 8);
        b = ReadBigEndian(d, p + i - 8, 8);
    }
    a ^= SECRET1;
    b ^= seed;
    // The length has to enter here: one, two or three equal bytes give the same a and b, and only
    // n tells them apart.
    return static_cast<Int64>(m(a ^ SECRET0 ^ n, b ^ SECRET1));
}

RawArray<UInt8>* Storage(const std::vector<UInt8>& bytes)
{
    RawArray<UInt8>* raw = NewRawArray<UInt8>(static_cast<Int64>(bytes.size()));
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(raw->Elements(), bytes.data(), bytes.size());
    }
    return raw;
}

TEST(Hashing, ExactValues)
{
    EXPECT_EQ(wyhash(QV_STR("").myData, 0, 0, 0), 2302960717771869484);
    EXPECT_EQ(wyhash(QV_STR("abc").myData, 0, 3, 0), -490330207908981162);
    EXPECT_EQ(QV_STR("").hashCode(), 2302960717771869484);
    EXPECT_EQ(HashableTrait<String>::hashCode(QV_STR("abc")), -490330207908981162);
    EXPECT_EQ(wyrand(0), 1233057930238600590);
    EXPECT_EQ(HashableTrait<Unit>::hashCode(Unit{}), 0);
    EXPECT_EQ(HashableTrait<Bool>::hashCode(false), 0);
    EXPECT_EQ(HashableTrait<Bool>::hashCode(true), 1);
    // Unsigned values are zero-extended and signed ones sign-extended to Int64; only a full 64-bit
    // unsigned value can turn negative, as the maximum does here.
    EXPECT_EQ(HashableTrait<UInt64>::hashCode(std::numeric_limits<UInt64>::max()), -1);
    EXPECT_EQ(HashableTrait<UInt32>::hashCode(std::numeric_limits<UInt32>::max()), 4294967295);
    EXPECT_EQ(HashableTrait<Int8>::hashCode(-1), -1);
    EXPECT_EQ(HashableTrait<UInt8>::hashCode(255), 255);
    EXPECT_EQ(HashableTrait<IntNative>::hashCode(IntNative{-2}), -2);
    EXPECT_EQ(HashableTrait<UIntNative>::hashCode(UIntNative{~uintptr_t{0}}),
              sizeof(void*) == 8 ? -1 : Int64{4294967295});
    EXPECT_EQ(HashableTrait<Rune>::hashCode(Rune{0x10FFFF}), 0x10FFFF);
}

TEST(Hashing, FloatsHashBothZerosAlikeAndEveryOtherValueThroughItsBits)
{
    const Int64 zero = wyrand(0);
    EXPECT_EQ(HashableTrait<Float64>::hashCode(0.0), zero);
    EXPECT_EQ(HashableTrait<Float64>::hashCode(-0.0), zero);
    EXPECT_EQ(HashableTrait<Float32>::hashCode(-0.0f), zero);
    EXPECT_EQ(HashableTrait<Float16>::hashCode(Float16::FromBits(0x8000)), zero);
    EXPECT_NE(HashableTrait<Float64>::hashCode(1.0), HashableTrait<Float64>::hashCode(2.0));
    // Float16 widens to Float32 exactly and hashes as that Float32.
    EXPECT_EQ(HashableTrait<Float16>::hashCode(Float16::FromFloat32(1.5f)), HashableTrait<Float32>::hashCode(1.5f));
    // NaN payloads reach the native: two NaNs with other bits hash apart (the natives hash bits).
    const double nan1 = std::bit_cast<double>(UInt64{0x7FF8000000000001});
    const double nan2 = std::bit_cast<double>(UInt64{0x7FF8000000000002});
    EXPECT_NE(HashableTrait<Float64>::hashCode(nan1), HashableTrait<Float64>::hashCode(nan2));
    EXPECT_EQ(HashableTrait<Float64>::hashCode(nan1), HashableTrait<Float64>::hashCode(nan1));
}

TEST(Hashing, DefaultHasherCombinesEachWrite)
{
    DefaultHasher h = DefaultHasher::make();
    EXPECT_EQ(h.finish(), 0);
    h.write(Int64{1});
    // From state 0 both shifts add nothing, so the result is 1 + 0x9E3779B97F4A7C15 read as a
    // signed number.
    EXPECT_EQ(h.finish(), -7046029254386353130);
    EXPECT_EQ(h.finish(), -7046029254386353130) << "finish leaves the state";
    h.reset();
    EXPECT_EQ(h.finish(), 0);
    DefaultHasher started = DefaultHasher::make(77);
    started.write(Int64{3});
    started.reset();
    EXPECT_EQ(started.finish(), 0) << "reset goes to 0, not to the starting value";

    auto one = [](auto value) {
        DefaultHasher d = DefaultHasher::make();
        d.write(value);
        return d.finish();
    };
    EXPECT_EQ(one(true), one(Int64{1}));
    EXPECT_EQ(one(Int8{-1}), one(Int64{-1}));
    // Both values have the byte 0xFF, but one widens to 255 and the other to -1.
    EXPECT_NE(one(UInt8{255}), one(Int8{-1}));

    DefaultHasher a = DefaultHasher::make(5);
    a.write(Int64{1});
    // The copy carries the state reached so far and then runs on its own; equal later writes must
    // give equal results.
    DefaultHasher copy = a;
    a.write(QV_STR("x"));
    copy.write(QV_STR("x"));
    EXPECT_EQ(a.finish(), copy.finish());
    EXPECT_EQ(a.finish(), hashCombine(hashCombine(5, 1), QV_STR("x").hashCode()));
}

// Generic hashing code: the same writes to any HashWriter.
template <HashWriter H>
Int64 HashRecord(H& hasher)
{
    // The order matters, since each write is combined with the state before it. The test below
    // expects exactly these four writes to be counted.
    hasher.write(Int64{42});
    hasher.write(QV_STR("name"));
    hasher.write(Rune{'z'});
    hasher.write(2.5);
    return hasher.finish();
}

TEST(Hashing, AHasherObjectAndTheDefaultHasherTakeTheSameGenericWrites)
{
    DefaultHasher value = DefaultHasher::make();
    CountingHasher* object = New<CountingHasher>();
    HasherObject through{object};
    EXPECT_EQ(HashRecord(through), HashRecord(value));
    EXPECT_EQ(object->writes, 4);
    through.reset();
    EXPECT_EQ(through.finish(), 0);
}

TEST(Hashing, HashCombineShiftsArithmetically)
{
    // h >> 2 of a negative h propagates the sign.
    const Int64 h = std::numeric_limits<Int64>::min();
    // For h = 0x8000000000000000 the left shift by 6 drops the only set bit, and the arithmetic
    // right shift gives 0xE000000000000000, where a logical one would give 0x2000000000000000.
    // Unsigned arithmetic lets the sum wrap.
    const UInt64 expected = static_cast<UInt64>(h) ^
        (UInt64{7} + 0x9E3779B97F4A7C15ULL + (static_cast<UInt64>(h) << 6) + 0xE000000000000000ULL);
    EXPECT_EQ(hashCombine(h, 7), static_cast<Int64>(expected));
}

TEST(Hashing, WyhashAgreesWithTheByteLoopForEveryPathAndOffset)
{
    std::mt19937_64 random(11);
    std::vector<UInt8> bytes(400);
    for (UInt8& b : bytes) {
        b = static_cast<UInt8>(random());
    }
    RawArray<UInt8>* storage = Storage(bytes);
    // Lengths 0 to 300 cross each branch limit (3, 4, 8, 16, 48) and run up to six 48-byte rounds.
    for (size_t n = 0; n <= 300; ++n) {
        for (int trial = 0; trial < 4; ++trial) {
            // The + 1 admits the last start that fits: length 300 in 400 bytes allows 0 to 100.
            const size_t start = random() % (bytes.size() - n + 1);
            const UInt64 seed = trial == 0 ? 0 : random();
            ASSERT_EQ(wyhash(storage, static_cast<Int64>(start), static_cast<Int64>(n), seed),
                      ReferenceWyhash(bytes, start, n, seed))
                << "length " << n << " start " << start;
        }
    }
}

TEST(Hashing, ASliceHashesLikeAFreshStringWithTheSameBytes)
{
    const String text = NewString("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz");
    // Most of these lengths sit on the edges of the wyhash branches. The longest slice ends at
    // byte 65 of the 72 in text.
    for (UInt32 length : {0u, 1u, 3u, 4u, 7u, 16u, 17u, 48u, 49u, 60u}) {
        const String slice = String::make(text.myData, 5, length);
        const String fresh = NewString(slice.View());
        EXPECT_EQ(slice.hashCode(), fresh.hashCode()) << length;
    }
}

TEST(Hashing, MixFromHalvesMatchesTheWideProduct)
{
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000000; ++i) {
        UInt64 a = random();
        UInt64 b = random();
        if (i < 16) { // carries out of both halves
            // At i = 0 both factors are 2^64 - 1: the low half is 1, the high half 2^64 - 2, and
            // they fold to all ones.
            a = ~UInt64{0} - static_cast<UInt64>(i);
            b = ~UInt64{0} - static_cast<UInt64>(i * 7);
        }
        const UInt64 expected = SchoolbookMix(a, b);
        // mixHalves is checked by itself, so it is covered whether or not mix uses it on this
        // target.
        ASSERT_EQ(mixHalves(a, b), expected) << a << " * " << b;
        ASSERT_EQ(mix(a, b), expected);
    }
}

} // namespace
} // namespace HashingTests
