// String (the value and its constructors are in string_value.h) and the conversion of runes to
// UTF-8 bytes.
#pragma once

#include "std/core/string_value.h"

namespace Quorvel::Core {

// IllegalArgumentException "String size '<n>' exceeds maximum allowed size '4294967295'." when a
// string of n bytes is about to be made with n > UInt32.Max.
QV_CORE_API void CheckStringSize(Int64 n);

// The number of runes (bytes that are no continuation bytes) in data[start, start + size): counted
// inline below 32 bytes (IndexOutOfBoundsException for a storage index outside the storage), by
// QV_CORE_StringSize on the pinned storage from 32.
QV_CORE_API Int64 utf8RuneSize(const RawArray<UInt8>* data, Int64 start, Int64 size);

struct QV_CORE_API RunesToUtf8Bytes {
    // The total UTF-8 length of the runes.
    static Int64 getSize(Array<Rune> runes);
    // The UTF-8 bytes of the runes, in a new array of exactly that length.
    static Array<UInt8> getBytes(Array<Rune> runes);
};

} // namespace Quorvel::Core
