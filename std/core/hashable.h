// Hashing. Classes implement the interface Hashable (std.core:Hashable.ti, one slot hashCode);
// values hash through HashableTrait<T>::hashCode. Hashers: the interface Hasher
// (std.core:Hasher.ti, 16 slots) for classes, and DefaultHasher, an 8-byte value, for values;
// generic hashing code takes any HashWriter (DefaultHasher, or HasherObject over a Hasher
// object).
//
// wyhash here is the package's own variant (big-endian reads, its own short-input and final
// steps); its values are fixed: the empty input with seed 0 hashes to 2302960717771869484.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "std/core/checked.h"
#include "std/core/comparable.h"
#include "std/core/object.h"
#include "std/core/string_value.h"

namespace Quorvel::Core {

QV_INTERFACE_FORWARD(Hashable, "std.core:Hashable");
struct Hashable {
    struct Methods {
        Int64 (*hashCode)(Object* self);
    };
    static Int64 hashCode(Object* self) { return QV_CALL(Hashable, hashCode, self); }
};

QV_INTERFACE_FORWARD(Hasher, "std.core:Hasher");
struct Hasher {
    struct Methods { // slot order
        Int64 (*finish)(Object* self);
        Unit (*reset)(Object* self);
        Unit (*writeBool)(Object* self, Bool value);
        Unit (*writeRune)(Object* self, Rune value);
        Unit (*writeInt8)(Object* self, Int8 value);
        Unit (*writeInt16)(Object* self, Int16 value);
        Unit (*writeInt32)(Object* self, Int32 value);
        Unit (*writeInt64)(Object* self, Int64 value);
        Unit (*writeUInt8)(Object* self, UInt8 value);
        Unit (*writeUInt16)(Object* self, UInt16 value);
        Unit (*writeUInt32)(Object* self, UInt32 value);
        Unit (*writeUInt64)(Object* self, UInt64 value);
        Unit (*writeFloat16)(Object* self, Float16 value);
        Unit (*writeFloat32)(Object* self, Float32 value);
        Unit (*writeFloat64)(Object* self, Float64 value);
        Unit (*writeString)(Object* self, String value);
    };
};
static_assert(sizeof(Hasher::Methods) == 16 * sizeof(void*));

inline constexpr UInt64 SECRET0 = 0xa0761d6478bd642fULL;
inline constexpr UInt64 SECRET1 = 0xe7037ed1a0b428dbULL;
inline constexpr UInt64 SECRET2 = 0x8ebc6af09c88c6e3ULL;
inline constexpr UInt64 SECRET3 = 0x589965cc75374cc3ULL;

// The low half XOR the high half of the 128-bit product, from 32-bit halves (the form 32-bit
// targets use).
constexpr UInt64 mixHalves(UInt64 a, UInt64 b)
{
    const UInt64 ah = a >> 32, al = a & 0xFFFFFFFFu, bh = b >> 32, bl = b & 0xFFFFFFFFu;
    const UInt64 rh = ah * bh, rm0 = ah * bl, rm1 = bh * al, rl = al * bl;
    const UInt64 t = rl + (rm0 << 32);
    UInt64 c = t < rl ? 1 : 0;
    const UInt64 lo = t + (rm1 << 32);
    c += lo < t ? 1 : 0;
    const UInt64 hi = rh + (rm0 >> 32) + (rm1 >> 32) + c;
    return lo ^ hi;
}

constexpr UInt64 mix(UInt64 a, UInt64 b)
{
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<UInt64>(product) ^ static_cast<UInt64>(product >> 64);
#else
    return mixHalves(a, b);
#endif
}

constexpr Int64 wyrand(Int64 s)
{
    const UInt64 a = static_cast<UInt64>(s) + SECRET0;
    return static_cast<Int64>(mix(a, a ^ SECRET1));
}

// The sizeof(Word) bytes at p, most significant first: a load and a byte swap.
template <typename Word>
inline UInt64 ReadBigEndian(const UInt8* p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(Word) == 4) {
            word = __builtin_bswap32(word);
        } else {
            word = __builtin_bswap64(word);
        }
    }
    return word;
}

inline UInt64 r4(const UInt8* p)
{
    return ReadBigEndian<UInt32>(p);
}

inline UInt64 r8(const UInt8* p)
{
    return ReadBigEndian<UInt64>(p);
}

namespace Detail {

// The first step: seed XOR mix(seed XOR SECRET0, SECRET1); for seed 0 (every String hash) a constant.
constexpr UInt64 WyhashStart(UInt64 seed)
{
    constexpr UInt64 kZeroSeedStart = mix(SECRET0, SECRET1);
    return seed == 0 ? kZeroSeedStart : seed ^ mix(seed ^ SECRET0, SECRET1);
}

// The last step over the words a and b of an input of n bytes.
constexpr Int64 WyhashFinish(UInt64 a, UInt64 b, UInt64 seed, UInt64 n)
{
    return static_cast<Int64>(mix(a ^ SECRET1 ^ SECRET0 ^ n, b ^ seed ^ SECRET1));
}

} // namespace Detail

// Inputs of more than 16 bytes (seed after the first step): the 48- and 16-byte blocks, then the
// last 16 bytes.
QV_CORE_API Int64 wyhashLong(const UInt8* bytes, UInt64 n, UInt64 seed);

// The hash of bytes[0, n) with seed; reads only those bytes. Up to 16 bytes inline.
inline Int64 wyhash(const UInt8* p, Int64 length, UInt64 seed)
{
    const auto n = static_cast<UInt64>(length);
    seed = Detail::WyhashStart(seed);
    if (n > 16) {
        return wyhashLong(p, n, seed);
    }
    if (n >= 8) {
        return Detail::WyhashFinish(r8(p), r8(p + n - 8), seed, n);
    }
    if (n >= 4) {
        return Detail::WyhashFinish(r4(p), r4(p + n - 4), seed, n); // n = 4: the same word twice
    }
    if (n == 0) {
        return static_cast<Int64>(seed);
    }
    return Detail::WyhashFinish((UInt64{p[0]} << 16) | (UInt64{p[n >> 1]} << 8) | p[n - 1], 0, seed, n);
}

// The hash of data[start, start + length); the caller keeps the range inside the storage.
inline Int64 wyhash(const RawArray<UInt8>* data, Int64 start, Int64 length, UInt64 seed)
{
    return wyhash(data->Elements() + start, length, seed);
}

// h XOR (v + 0x9E3779B97F4A7C15 + (h << 6) + (h >> 2)), >> arithmetic, modulo 2^64.
constexpr Int64 hashCombine(Int64 h, Int64 v)
{
    const UInt64 uh = static_cast<UInt64>(h);
    return static_cast<Int64>(
        uh ^ (static_cast<UInt64>(v) + 0x9E3779B97F4A7C15ULL + (uh << 6) + static_cast<UInt64>(h >> 2)));
}

// Float hashes: 0 for both zeros (then wyrand), else the native hash of the value's bits.
QV_CORE_API Int64 floatHashCode(Float32 value);
QV_CORE_API Int64 floatHashCode(Float64 value);

template <typename T>
concept BuiltinIntegerHash = Integer<T> || std::is_same_v<T, Rune> || std::is_same_v<T, Bool>;

// The integers sign- or zero-extended (UInt64 read as Int64), Rune its scalar value, Bool 1/0.
template <BuiltinIntegerHash T>
struct HashableTrait<T> {
    static Int64 hashCode(const T& self)
    {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<Int64>(static_cast<std::underlying_type_t<T>>(self));
        } else {
            return static_cast<Int64>(self);
        }
    }
};

template <>
struct HashableTrait<Unit> {
    static Int64 hashCode(const Unit&) { return 0; }
};

template <>
struct HashableTrait<Float64> {
    static Int64 hashCode(const Float64& self) { return floatHashCode(self); }
};

template <>
struct HashableTrait<Float32> {
    static Int64 hashCode(const Float32& self) { return floatHashCode(self); }
};

template <>
struct HashableTrait<Float16> {
    static Int64 hashCode(const Float16& self) { return floatHashCode(self.ToFloat32()); }
};

// LT 1, EQ 2, GT 3.
template <>
struct HashableTrait<Ordering> {
    static Int64 hashCode(const Ordering& self)
    {
        constexpr Int64 kHash[] = {1, 3, 2}; // by tag: LT, GT, EQ
        return kHash[static_cast<int>(self)];
    }
};

// wyhash of the string's bytes with seed 0.
template <>
struct HashableTrait<String> {
    static Int64 hashCode(const String& self) { return wyhash(self.myData, self.start, self.length, 0); }
};

// A class or interface reference: the call through the object's Hashable table.
template <typename T>
requires(std::is_pointer_v<T>&&
             std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>) struct HashableTrait<T> {
    static Int64 hashCode(const T& self) { return Hashable::hashCode(self); }
};

// The standard hasher, a value: res = hashCombine(res, x.hashCode()) per write.
struct DefaultHasher {
    Int64 res;

    static DefaultHasher make(Int64 res = 0) { return DefaultHasher{res}; }

    template <HashableValue T>
    Unit write(const T& value)
    {
        res = hashCombine(res, HashableTrait<T>::hashCode(value));
        return {};
    }
    Int64 finish() const { return res; }
    Unit reset()
    {
        res = 0;
        return {};
    }
};
static_assert(sizeof(DefaultHasher) == 8);

// A Hasher object as a HashWriter: each write through its table.
struct HasherObject {
    Object* self;

    Unit write(Bool v) { return QV_CALL(Hasher, writeBool, self, v); }
    Unit write(Rune v) { return QV_CALL(Hasher, writeRune, self, v); }
    Unit write(Int8 v) { return QV_CALL(Hasher, writeInt8, self, v); }
    Unit write(Int16 v) { return QV_CALL(Hasher, writeInt16, self, v); }
    Unit write(Int32 v) { return QV_CALL(Hasher, writeInt32, self, v); }
    Unit write(Int64 v) { return QV_CALL(Hasher, writeInt64, self, v); }
    Unit write(UInt8 v) { return QV_CALL(Hasher, writeUInt8, self, v); }
    Unit write(UInt16 v) { return QV_CALL(Hasher, writeUInt16, self, v); }
    Unit write(UInt32 v) { return QV_CALL(Hasher, writeUInt32, self, v); }
    Unit write(UInt64 v) { return QV_CALL(Hasher, writeUInt64, self, v); }
    Unit write(Float16 v) { return QV_CALL(Hasher, writeFloat16, self, v); }
    Unit write(Float32 v) { return QV_CALL(Hasher, writeFloat32, self, v); }
    Unit write(Float64 v) { return QV_CALL(Hasher, writeFloat64, self, v); }
    Unit write(String v) { return QV_CALL(Hasher, writeString, self, v); }
    Int64 finish() { return QV_CALL(Hasher, finish, self); }
    Unit reset() { return QV_CALL(Hasher, reset, self); }
};

// What generic hashing code writes to: DefaultHasher or HasherObject.
template <typename H>
concept HashWriter = requires(H& h, Int64 v, String s)
{
    h.write(v);
    h.write(s);
    {
        h.finish()
        } -> std::same_as<Int64>;
    h.reset();
};
static_assert(HashWriter<DefaultHasher> && HashWriter<HasherObject>);

} // namespace Quorvel::Core
