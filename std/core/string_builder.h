// StringBuilder: the growable UTF-8 byte buffer every package assembles its texts with. Its text
// is the first endIndex bytes of data; toString shares them without a copy. A byte below endIndex
// is never written again: appends write at endIndex and beyond, a buffer that is too small is
// replaced (the old one stays with whoever shares it), and reset installs a new buffer, so a
// String once returned never changes.
//
//   StringBuilder* sb = New<StringBuilder>(Int64{64});
//   sb->append(QV_STR("index is '")); sb->append(index); sb->append(QV_STR("'."));
//   String text = sb->toString();      // or BuildString(QV_STR("index is '"), index, QV_STR("'."))
#pragma once

#include "std/core/array.h"
#include "std/core/checked.h"
#include "std/core/option.h"
#include "std/core/string_value.h"
#include "std/core/to_string.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(StringBuilder, "std.core:StringBuilder");
struct QV_CORE_API StringBuilder : Object {
    Array<UInt8> data; // the buffer: allocated by the builder, zero-filled, starting at index 0
    Int64 endIndex;    // the number of text bytes

    QV_REFERENCES(StringBuilder, Object, data)

    static constexpr Int64 defaultCapacity = 32;

    // ---- Constructors ----
    void init();                  // capacity 32
    void init(Int64 capacity);    // IllegalArgumentException "The capacity should be positive." when <= 0
    void init(String text);       // a copy of the text, capacity its size + 32
    void init(Array<Rune> runes); // the runes' UTF-8 bytes, capacity their size + 32
    void init(Rune r, Int64 n);   // r repeated n times, capacity utf8Size(r) * n + 32

    Int64 size() const { return endIndex; }
    Int64 capacity() const { return data.len; }

    // Room for `additional` more bytes: the capacity grows by half, or to exactly size + additional.
    void reserve(Int64 additional);
    // Empties the builder onto a new buffer of the default capacity, or of `capacity` (> 0).
    void reset();
    void reset(Option<Int64> capacity);
    // The text, sharing the buffer.
    String toString();

    // ---- Appends ----
    void append(String text)
    {
        const Int64 n = text.length;
        const Int64 at = endIndex;
        // 1 <= n <= the spare room, in one compare: the text's window and the room after endIndex
        // are then known to hold n bytes, and the copy needs no further checks.
        if (__builtin_expect(static_cast<UInt64>(n - 1) < static_cast<UInt64>(data.len - at), 1)) {
            if (n == 1) { // the commonest append: a separator, a quote, a bracket
                data.setUnchecked(at, text.myData->Elements()[text.start]);
            } else {
                BulkCopy(data.rawptr, data.start + at, text.myData, Int64{text.start}, n);
            }
            endIndex = at + n;
            return;
        }
        appendGrowing(text);
    }
    void append(StringBuilder* other);
    void append(Rune r);
    void append(Array<Rune> runes);
    void append(Bool value);
    void append(Int8 value) { append(Int64{value}); }
    void append(Int16 value) { append(Int64{value}); }
    void append(Int32 value) { append(Int64{value}); }
    void append(Int64 value);
    void append(UInt8 value) { append(UInt64{value}); }
    void append(UInt16 value) { append(UInt64{value}); }
    void append(UInt32 value) { append(UInt64{value}); }
    void append(UInt64 value);
    void append(Float16 value) { append(Float64{value.ToFloat32()}); }
    void append(Float32 value) { append(Float64{value}); }
    // The native text of the value; nothing when the native gives none.
    void append(Float64 value);
    // The bytes of a NUL-terminated byte string, unvalidated; a null pointer appends nothing.
    void append(CPointer<const UInt8> bytes);
    // The array's bytes after a UTF-8 check (IllegalArgumentException with storage indexes;
    // nothing appended), or without one.
    void appendFromUtf8(Array<UInt8> bytes);
    void appendFromUtf8Unchecked(Array<UInt8> bytes);

    // Any ToString value: the ten integer, Rune and Bool types by their own appends (chosen at
    // compile time), any other through its text.
    template <ToStringable T>
    void append(const T& value)
    {
        if constexpr (std::is_same_v<T, Int64> || std::is_same_v<T, Int32> || std::is_same_v<T, Int16> ||
                      std::is_same_v<T, Int8> || std::is_same_v<T, UInt64> || std::is_same_v<T, UInt32> ||
                      std::is_same_v<T, UInt16> || std::is_same_v<T, UInt8> || std::is_same_v<T, Rune> ||
                      std::is_same_v<T, Bool> || std::is_same_v<T, String>) {
            append(static_cast<T>(value));
        } else {
            append(ToStringTrait<T>::toString(value));
        }
    }

    // Each element as append(element), in index order; no brackets, no separators.
    template <ToStringable T>
    void append(Array<T> values)
    {
        for (Int64 i = 0; i < values.len; ++i) {
            append<T>(values[i]);
        }
    }

    // Makes room for n more bytes: the capacity grows by half, and by n on top when that is not
    // enough (plain sums: the operands are sizes of existing arrays).
    void grow(Int64 n)
    {
        if (data.len - endIndex < n) {
            replaceBuffer(growthCapacity(n));
        }
    }

    static String toStringImpl(Object* self);

private:
    Int64 growthCapacity(Int64 n) const
    {
        const Int64 capacity = data.len;
        const Int64 grown = wrappingAdd(capacity, capacity / 2);
        const Int64 needed = wrappingAdd(endIndex, n);
        return grown < needed ? wrappingAdd(needed, capacity / 2) : grown;
    }
    // A new buffer of the capacity, holding the text, replaces data.
    void replaceBuffer(Int64 newCapacity);
    // append(String) when the text is empty or the buffer has no room for it.
    void appendGrowing(String text);
    // The digits of value at endIndex, in room that grow made; endIndex moves past them. Inline in
    // string_builder.cpp and hidden: a copy the compiler keeps out of line is not exported.
    __attribute__((visibility("hidden"))) void appendDigits(UInt64 value, Int64 digits);
};
QV_ASSERT_OFFSET(StringBuilder, data, 8)
QV_ASSERT_OFFSET(StringBuilder, endIndex, 32)

// The two decimal digits of 0 to 99 in order, "00" ... "99" (set by string_builder's initialiser).
extern QV_CORE_API Array<UInt8> digits100;

// The number of decimal digits of v, 1 to 20.
QV_CORE_API Int64 calcNumLen(UInt64 v);
// Writes the digits of v into a so that the last one lands at index end - 1 (bounds-checked).
QV_CORE_API Unit numberToString(UInt64 v, Int64 end, Array<UInt8> a);

// The text of the pieces appended in order to a builder of the default capacity.
template <typename... Pieces>
String BuildString(const Pieces&... pieces)
{
    StringBuilder* builder = New<StringBuilder>();
    (builder->append(pieces), ...);
    return builder->toString();
}

} // namespace Quorvel::Core
