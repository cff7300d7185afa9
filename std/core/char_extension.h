// The Rune extension: UTF-8 of one rune (its encoded length, its bytes written into an array,
// decoding at an index and before it, the length read from a lead byte) and the ASCII predicates
// and mappings (byte_extension.h). Decoding failures are IllegalArgumentException; indexes in
// messages are storage indexes except where a member says the window's.
#pragma once

#include "std/core/array.h"
#include "std/core/byte_extension.h"
#include "std/core/tuple.h"

namespace Quorvel::Core {

struct QV_CORE_API RuneExtension : AsciiExtension<Rune> {
    // 1 to 4: the encoded length of r; IllegalArgumentException "Invalid Unicode scalar value:
    // code point exceeds U+10FFFF." above U+10FFFF.
    static Int64 utf8Size(Rune r);
    // The encoded length of the rune whose lead byte is arr[index], from that byte alone:
    // the out-of-bounds message for index >= size, the window's IndexOutOfBoundsException for a
    // negative index, "Byte index '<index>' is not a Rune boundary, it is inside '<r>'." for a
    // continuation byte, "Invalid UTF-8 character: byte '<b>' is not a valid leading byte." for
    // 0xF8..0xFF.
    static Int64 utf8Size(Array<UInt8> arr, Int64 index);
    // 1 below 0x80, 2 below 0xE0 (continuation bytes included), 3 below 0xF0, else 4.
    static Int64 utf8SizeUnchecked(UInt8 b) { return b < 0x80 ? 1 : (b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4)); }
    // Writes the UTF-8 bytes of r at arr[index] onward and returns their number; the index and
    // the room are tested before anything is written.
    static Int64 intoUtf8Array(Rune r, Array<UInt8> arr, Int64 index);
    // The rune starting at arr[index] and its byte count, validated up to the window's end.
    // "Invalid UTF-8 byte sequence: index '<index>' is out of bounds, size is '<size>'." (the
    // window's index and size) for an index outside [0, size), before any byte is read.
    static Tuple<Rune, Int64> fromUtf8(Array<UInt8> arr, Int64 index);
    // The same on storage indexes (0 <= index < end <= length, not tested).
    static Tuple<Rune, Int64> fromUtf8(const RawArray<UInt8>* data, Int64 index, Int64 end);
    // The last rune that starts before arr[index], and its byte count.
    static Tuple<Rune, Int64> getPreviousFromUtf8(Array<UInt8> arr, Int64 index);
};

} // namespace Quorvel::Core
