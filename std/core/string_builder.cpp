// StringBuilder: constructors, growth, the appends kept out of line, the decimal-integer routines
// with their digit-pair table, and the file initialiser that sets the table.
#include "std/core/string_builder.h"

#include <cstring>

#include "std/core/natives.h"
#include "std/core/char_extension.h"
#include "std/core/illegal_argument_exception.h"
#include "std/core/string.h"
#include "std/core/string_common.h"

namespace Quorvel::Core {

Array<UInt8> digits100;

namespace {

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";
static_assert(sizeof(kDigitPairs) == 201);

constexpr ToString::Methods kStringBuilderAsToString = {&StringBuilder::toStringImpl};

// The number of decimal digits of v (calcNumLen, inline for the appends).
inline Int64 DigitCount(UInt64 v)
{
    // floor(log10(2) * bit width) is the digit count, or one less: one compare with the power of
    // ten settles it.
    static constexpr UInt64 kPowers[] = {0ULL, // below 8 the estimate is 0: always one digit
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};
    const int bits = 64 - __builtin_clzll(v | 1);
    const int estimate = (bits * 1233) >> 12; // 1233 / 4096 is log10(2) to 5 places; 0 to 19
    return estimate + (v >= kPowers[estimate] ? 1 : 0);
}

inline void StorePair(UInt8* at, const UInt8* pairs, UInt32 r)
{
    std::memcpy(at, pairs + 2 * r, 2);
}

// The eight digits of v < 10^8, leading zeros included, ending just before `end`: two
// independent chains of 32-bit divisions.
inline void WriteEightDigits(UInt32 v, const UInt8* pairs, UInt8* end)
{
    const UInt32 high = v / 10000;
    const UInt32 low = v % 10000;
    StorePair(end - 8, pairs, high / 100);
    StorePair(end - 6, pairs, high % 100);
    StorePair(end - 4, pairs, low / 100);
    StorePair(end - 2, pairs, low % 100);
}

// The `digits` decimal digits of v (its exact count), written from `begin` on, last to first
// from the digit-pair table. The loops count digits rather than test the quotient, so that their
// exits resolve without waiting for the divisions; the leading one or two digits take two stores
// and no branch. 64-bit division (a library call on 32-bit ARM) only splits off 8 digits at a time.
inline void WriteDigits(UInt64 v, Int64 digits, const UInt8* pairs, UInt8* begin)
{
    UInt8* p = begin + digits;
    for (; digits > 8; digits -= 8, p -= 8) {
        UInt32 eight;
        if (sizeof(void*) < 8 && v <= 0xFFFFFFFFULL) {
            eight = static_cast<UInt32>(v) % 100000000U;
            v = static_cast<UInt32>(v) / 100000000U;
        } else {
            eight = static_cast<UInt32>(v % 100000000U);
            v /= 100000000U;
        }
        WriteEightDigits(eight, pairs, p);
    }
    auto w = static_cast<UInt32>(v);
    for (; digits > 2; digits -= 2) {
        p -= 2;
        StorePair(p, pairs, w % 100);
        w /= 100;
    }
    // w < 100 fills [begin, p): one digit overwrites the pair's '0' at begin, two take both.
    begin[0] = pairs[2 * w];
    p[-1] = pairs[2 * w + 1];
}

// A buffer of the builder: new, zero-filled, from index 0.
Array<UInt8> NewBuffer(Int64 capacity)
{
    return Array<UInt8>::make(capacity, UInt8{0});
}

} // namespace

QV_DEFINE_CLASS(StringBuilder, Object, QV_MTABLE(StringBuilder, ToString, kStringBuilderAsToString));

void StringBuilder::init()
{
    data = NewBuffer(defaultCapacity);
    endIndex = 0;
}

void StringBuilder::init(Int64 capacity)
{
    if (capacity <= 0) {
        ThrowNew<IllegalArgumentException>(QV_STR("The capacity should be positive."));
    }
    data = NewBuffer(capacity);
    endIndex = 0;
}

void StringBuilder::init(String text)
{
    const Int64 n = text.size();
    data = NewBuffer(add(n, defaultCapacity));
    text.rawData().copyTo(data, 0, 0, n);
    endIndex = n;
}

void StringBuilder::init(Array<Rune> runes)
{
    const Array<UInt8> bytes = RunesToUtf8Bytes::getBytes(runes);
    data = NewBuffer(add(bytes.size(), defaultCapacity));
    bytes.copyTo(data, 0, 0, bytes.size());
    endIndex = bytes.size();
}

void StringBuilder::init(Rune r, Int64 n)
{
    if (n < 0) {
        ThrowNew<IllegalArgumentException>(
            BuildString(QV_STR("Invalid argument 'n': must be non-negative, got "), n, QV_STR(".")));
    }
    data = NewBuffer(add(mul(RuneExtension::utf8Size(r), n), defaultCapacity));
    Int64 position = 0;
    for (Int64 i = 0; i < n; ++i) {
        position = add(position, RuneExtension::intoUtf8Array(r, data, position));
    }
    endIndex = position;
}

void StringBuilder::reserve(Int64 additional)
{
    const Int64 capacity = data.size();
    if (capacity - endIndex >= additional) {
        return;
    }
    const Int64 needed = add(endIndex, additional);
    const Int64 grown = add(capacity, capacity / 2);
    replaceBuffer(grown > needed ? grown : needed);
}

void StringBuilder::reset()
{
    reset(Option<Int64>::None());
}

void StringBuilder::reset(Option<Int64> capacity)
{
    Int64 newCapacity = defaultCapacity;
    if (capacity.isSome()) {
        if (capacity.value <= 0) {
            ThrowNew<IllegalArgumentException>(
                BuildString(QV_STR("Invalid argument 'capacity': must be positive, got "), capacity, QV_STR(".")));
        }
        newCapacity = capacity.value;
    }
    data = NewBuffer(newCapacity);
    endIndex = 0;
}

String StringBuilder::toString()
{
    return String::make(data[Range<Int64>::make(0, endIndex, 1, true, true, false)]);
}

String StringBuilder::toStringImpl(Object* self)
{
    return static_cast<StringBuilder*>(self)->toString();
}

void StringBuilder::replaceBuffer(Int64 newCapacity)
{
    const Array<UInt8> fresh = NewBuffer(newCapacity);
    data.copyTo(fresh, 0, 0, endIndex);
    data = fresh;
}

void StringBuilder::appendGrowing(String text)
{
    const Int64 n = text.length;
    if (n == 0) {
        return;
    }
    grow(n);
    text.rawData().copyTo(data, 0, endIndex, n);
    endIndex += n;
}

void StringBuilder::append(StringBuilder* other)
{
    const Int64 n = other->endIndex;
    if (n == 0) {
        return;
    }
    grow(n);
    other->data.copyTo(data, 0, endIndex, n); // read after the growth: appending itself doubles the text
    endIndex += n;
}

void StringBuilder::append(Rune r)
{
    if (static_cast<UInt32>(r) <= 0x7F) {
        grow(1);
        data.set(endIndex, static_cast<UInt8>(r));
        endIndex += 1;
        return;
    }
    const Int64 k = RuneExtension::utf8Size(r);
    grow(k);
    RuneExtension::intoUtf8Array(r, data, endIndex);
    endIndex += k;
}

void StringBuilder::append(Array<Rune> runes)
{
    if (runes.isEmpty()) {
        return;
    }
    grow(RunesToUtf8Bytes::getSize(runes));
    Int64 written = 0;
    for (Int64 i = 0; i < runes.size(); ++i) {
        const Rune r = runes[i];
        if (static_cast<UInt32>(r) <= 0x7F) {
            data.set(endIndex + written, static_cast<UInt8>(r));
            written += 1;
        } else {
            written += RuneExtension::intoUtf8Array(r, data, endIndex + written);
        }
    }
    endIndex += written;
}

void StringBuilder::append(Bool value)
{
    append(value ? QV_STR("true") : QV_STR("false"));
}

inline void StringBuilder::appendDigits(UInt64 value, Int64 digits)
{
    const Array<UInt8> table = digits100;
    if (__builtin_expect(table.len >= 200, 1)) {
        WriteDigits(value, digits, table.rawptr->Elements() + table.start,
                    data.rawptr->Elements() + data.start + endIndex);
    } else { // before the file initialiser: the checked writes report the empty table
        numberToString(value, digits, Array<UInt8>::make(data.rawptr, endIndex, digits));
    }
    endIndex += digits;
}

void StringBuilder::append(Int64 value)
{
    // The magnitude in two's complement (Int64 min gives 2^63), and the sign without a branch: the
    // '-' goes at endIndex in any case, and a non-negative value's first digit overwrites it.
    const UInt64 negative = static_cast<UInt64>(value) >> 63;
    const UInt64 magnitude = (static_cast<UInt64>(value) ^ (0 - negative)) + negative;
    const Int64 digits = DigitCount(magnitude);
    grow(digits + static_cast<Int64>(negative));
    data.setUnchecked(endIndex, UInt8{'-'}); // grow made room for the sign and the digits
    endIndex += static_cast<Int64>(negative);
    appendDigits(magnitude, digits);
}

void StringBuilder::append(UInt64 value)
{
    const Int64 digits = DigitCount(value);
    grow(digits);
    appendDigits(value, digits);
}

void StringBuilder::append(Float64 value)
{
    auto* text = reinterpret_cast<UInt8*>(QV_CORE_Float64ToCPointer(value));
    if (text == nullptr) {
        return;
    }
    FreeAtScopeEnd<UInt8> release(text);
    append(CPointer<const UInt8>{text});
}

void StringBuilder::appendFromUtf8(Array<UInt8> bytes)
{
    if (bytes.len == 0) {
        return;
    }
    checkInvalid(bytes.rawptr, bytes.start, bytes.start + bytes.len);
    appendFromUtf8Unchecked(bytes);
}

void StringBuilder::appendFromUtf8Unchecked(Array<UInt8> bytes)
{
    if (bytes.len == 0) {
        return;
    }
    grow(bytes.len);
    bytes.copyTo(data, 0, endIndex, bytes.len);
    endIndex += bytes.len;
}

void StringBuilder::append(CPointer<const UInt8> bytes)
{
    if (bytes == nullptr) {
        return;
    }
    const auto n = static_cast<Int64>(std::strlen(reinterpret_cast<const char*>(bytes)));
    if (n == 0) {
        return;
    }
    grow(n);
    for (Int64 i = 0; i < n; ++i) {
        data.set(add(endIndex, i), bytes[i]);
    }
    endIndex = add(endIndex, n);
}

Int64 calcNumLen(UInt64 v)
{
    return DigitCount(v);
}

Unit numberToString(UInt64 v, Int64 end, Array<UInt8> a)
{
    // The table's view in a local: the byte stores below may not make the compiler reload it.
    const Array<UInt8> table = digits100;
    const Array<UInt8> out = a;
    // When every index the digits take lies inside both arrays, no write can fail: one test.
    const Int64 digits = DigitCount(v);
    if (table.len >= 200 && end <= out.len && end >= digits) {
        WriteDigits(v, digits, table.rawptr->Elements() + table.start,
                    out.rawptr->Elements() + out.start + end - digits);
        return {};
    }
    // Otherwise each write is checked, so that the digits before a failing index are written.
    Int64 p = end - 1;
    while (v >= 100) {
        const auto r = static_cast<Int64>(v % 100);
        v /= 100;
        out.set(p, table[2 * r + 1]);
        out.set(p - 1, table[2 * r]);
        p -= 2;
    }
    if (v <= 9) {
        out.set(p, static_cast<UInt8>('0' + v));
    } else {
        const auto k = static_cast<Int64>(v);
        out.set(p, table[2 * k + 1]);
        out.set(p - 1, table[2 * k]);
    }
    return {};
}

} // namespace Quorvel::Core

QV_DEFINE_FILE_INITIALISER(string_builder)
{
    using namespace Quorvel::Core;
    const Array<UInt8> table = Array<UInt8>::make(200, UInt8{0});
    for (Int64 i = 0; i < 200; ++i) {
        table.set(i, static_cast<UInt8>(kDigitPairs[i]));
    }
    digits100 = table;
}
