// The Rune extension: the encoding side of UTF-8 for one rune (its encoded length, and its
// bytes written into an array).
#pragma once

#include "std/core/array.h"

namespace Quorvel::Core {

struct QV_CORE_API RuneExtension {
    // 1 to 4: the encoded length of r; IllegalArgumentException "Invalid Unicode scalar value:
    // code point exceeds U+10FFFF." above U+10FFFF.
    static Int64 utf8Size(Rune r);
    // Writes the UTF-8 bytes of r at arr[index] onward and returns their number; the index and
    // the room are tested before anything is written.
    static Int64 intoUtf8Array(Rune r, Array<UInt8> arr, Int64 index);
};

} // namespace Quorvel::Core
