// The Rune extension's encoding functions.
#include "std/core/char_extension.h"

#include "std/core/illegal_argument_exception.h"
#include "std/core/string_builder.h"
#include "std/core/utf8_encoder.h"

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

} // namespace

Int64 RuneExtension::utf8Size(Rune r)
{
    const auto code = static_cast<UInt32>(r);
    if (code > kMaxCodePoint) {
        ThrowNew<IllegalArgumentException>(QV_STR("Invalid Unicode scalar value: code point exceeds U+10FFFF."));
    }
    return Utf8Length(code);
}

Int64 RuneExtension::intoUtf8Array(Rune r, Array<UInt8> arr, Int64 index)
{
    const Int64 n = checkIndexValid(r, arr, index);
    uint8_t bytes[4];
    EncodeUtf8(static_cast<UInt32>(r), bytes);
    for (Int64 i = 0; i < n; ++i) {
        arr.set(index + i, bytes[i]);
    }
    return n;
}

} // namespace Quorvel::Core
