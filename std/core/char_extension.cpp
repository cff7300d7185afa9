// The Rune extension's encoding functions.
#include "std/core/char_extension.h"

#include "std/core/illegal_argument_exception.h"
#include "std/core/string_builder.h"

namespace Quorvel::Core {
namespace {

// The precondition of intoUtf8Array: a non-negative index and room for the n bytes of r.
Int64 checkIndexValid(Rune r, Array<UInt8> arr, Int64 index)
{
    if (index < 0) {
        ThrowNew<IllegalArgumentException>(
            BuildString(QV_STR("Invalid argument 'index': expected a non-negative value, got '"), index, QV_STR("'.")));
    }
    const Int64 n = RuneExtension::utf8Size(r);
    if (arr.size() < add(index, n)) {
        ThrowNew<IllegalArgumentException>(
            BuildString(QV_STR("Rune requires '"), n, QV_STR("' bytes for UTF-8 encoding, but array has only '"),
                        arr.size() - index, QV_STR("' bytes available from index '"), index, QV_STR("'.")));
    }
    return n;
}

UInt8 Byte(UInt32 bits)
{
    return static_cast<UInt8>(bits);
}

} // namespace

Int64 RuneExtension::utf8Size(Rune r)
{
    const auto code = static_cast<UInt32>(r);
    if (code <= 0x7F) {
        return 1;
    }
    if (code <= 0x7FF) {
        return 2;
    }
    if (code <= 0xFFFF) {
        return 3;
    }
    if (code <= 0x10FFFF) {
        return 4;
    }
    ThrowNew<IllegalArgumentException>(QV_STR("Invalid Unicode scalar value: code point exceeds U+10FFFF."));
}

Int64 RuneExtension::intoUtf8Array(Rune r, Array<UInt8> arr, Int64 index)
{
    const Int64 n = checkIndexValid(r, arr, index);
    const auto code = static_cast<UInt32>(r);
    switch (n) {
        case 1: arr.set(index, Byte(code)); break;
        case 2:
            arr.set(index, Byte(((code >> 6) & 0x1F) | 0xC0));
            arr.set(index + 1, Byte((code & 0x3F) | 0x80));
            break;
        case 3:
            arr.set(index, Byte(((code >> 12) & 0x0F) | 0xE0));
            arr.set(index + 1, Byte(((code >> 6) & 0x3F) | 0x80));
            arr.set(index + 2, Byte((code & 0x3F) | 0x80));
            break;
        default:
            arr.set(index, Byte(((code >> 18) & 0x07) | 0xF0));
            arr.set(index + 1, Byte(((code >> 12) & 0x3F) | 0x80));
            arr.set(index + 2, Byte(((code >> 6) & 0x3F) | 0x80));
            arr.set(index + 3, Byte((code & 0x3F) | 0x80));
            break;
    }
    return n;
}

} // namespace Quorvel::Core
