// The Rune extension: encoding and decoding of one rune.
#include "std/core/char_extension.h"

#include "std/core/illegal_argument_exception.h"
#include "std/core/string_builder.h"
#include "std/core/string_common.h"
#include "std/core/utf8_encoder.h"
#include "std/core/utf8_sequence.h"

namespace Quorvel::Core {
namespace {

// The precondition of intoUtf8Array: a non-negative index and room for the n bytes of r.
Int64 checkIndexValid(Rune r, Array<UInt8> arr, Int64 index)
{
    // The sign is tested first because a negative index could pass the room test below: -2 plus 1
    // byte fits any array.
    if (index < 0) {
        ThrowNew<IllegalArgumentException>(
            BuildString(QV_STR("Invalid argument 'index': expected a non-negative value, got '"), index, QV_STR("'.")));
    }
    const Int64 n = RuneExtension::utf8Size(r);
    // Ending exactly at the array's end is allowed: with size 4, a 3-byte rune fits at index 1,
    // but at index 2 it is refused with 2 bytes reported available.
    if (arr.size() < add(index, n)) {
        ThrowNew<IllegalArgumentException>(
            BuildString(QV_STR("Rune requires '"), n, QV_STR("' bytes for UTF-8 encoding, but array has only '"),
                        arr.size() - index, QV_STR("' bytes available from index '"), index, QV_STR("'.")));
    }
    return n;
}

[[noreturn]] void ThrowOutOfBounds(Int64 index, Int64 size)
{
    ThrowNew<IllegalArgumentException>(BuildString(QV_STR("Invalid UTF-8 byte sequence: index '"), index,
                                                   QV_STR("' is out of bounds, size is '"), size, QV_STR("'.")));
}

} // namespace

// Here index and end are positions in the raw storage, not in a view, and the first byte is read
// without a bounds check, so the caller must ensure index is valid. The second member of the
// result is the number of bytes the rune takes.
Tuple<Rune, Int64> RuneExtension::fromUtf8(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    const UInt8 b0 = data->Elements()[index];
    switch (Utf8::LeadClass(b0)) {
        case 1: return {static_cast<Rune>(b0), 1};
        case 0:
            ThrowNew<IllegalArgumentException>(BuildString(
                QV_STR("Invalid UTF-8 byte sequence: unexpected continuation byte at index '"), index, QV_STR("'.")));
        case 2: return {checkUtf8Of2Bytes(data, index, end), 2};
        case 3: return {checkUtf8Of3Bytes(data, index, end), 3};
        case 4: return {checkUtf8Of4Bytes(data, index, end), 4};
        default:
            ThrowNew<IllegalArgumentException>(
                BuildString(QV_STR("Invalid Unicode scalar value: invalid leading byte '"), b0, QV_STR("' at index '"),
                            index, QV_STR("'.")));
    }
}

Tuple<Rune, Int64> RuneExtension::fromUtf8(Array<UInt8> arr, Int64 index)
{
    // A negative index gets the out-of-bounds refusal too: the storage form reads unchecked.
    if (index < 0 || index >= arr.size()) {
        ThrowOutOfBounds(index, arr.size());
    }
    // View positions become storage positions: with start 10, size 5 and index 2, decoding starts
    // at 12 with end 15, the end of the view and not of the storage.
    return fromUtf8(arr.rawptr, arr.start + index, arr.start + arr.size());
}

Tuple<Rune, Int64> RuneExtension::getPreviousFromUtf8(Array<UInt8> arr, Int64 index)
{
    // Steps back over continuation bytes to the nearest other byte and decodes from there. For E2
    // 82 AC and index 3 it passes 2 and 1 and decodes at 0. With index 0 the loop does not run and
    // the call throws.
    for (Int64 i = index - 1; i >= 0; --i) {
        if (!Utf8::IsContinuation(arr[i])) {
            return fromUtf8(arr, i);
        }
    }
    ThrowNew<IllegalArgumentException>(BuildString(
        QV_STR("Invalid UTF-8 byte sequence: no valid UTF-8 code found before index '"), index, QV_STR("'.")));
}

Int64 RuneExtension::utf8Size(Array<UInt8> arr, Int64 index)
{
    if (index >= arr.size()) {
        ThrowOutOfBounds(index, arr.size());
    }
    const UInt8 b = arr[index];
    switch (Utf8::LeadClass(b)) {
        case 0: {
            // The enclosing rune is decoded only to name it in the message; if no lead byte
            // precedes index, getPreviousFromUtf8 throws its own error instead.
            const Rune r = getPreviousFromUtf8(arr, index).first;
            ThrowNew<IllegalArgumentException>(BuildString(
                QV_STR("Byte index '"), index, QV_STR("' is not a Rune boundary, it is inside '"), r, QV_STR("'.")));
        }
        case 5:
            ThrowNew<IllegalArgumentException>(
                BuildString(QV_STR("Invalid UTF-8 character: byte '"), b, QV_STR("' is not a valid leading byte.")));
        // The size comes from the lead byte alone; the bytes after it are not examined here.
        default: return utf8SizeUnchecked(b);
    }
}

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
    // All checks run before the first write, so a refused call leaves arr unchanged.
    const Int64 n = checkIndexValid(r, arr, index);
    // Four bytes is the longest UTF-8 form; only the first n are copied, for example three for
    // U+20AC.
    uint8_t bytes[4];
    EncodeUtf8(static_cast<UInt32>(r), bytes);
    for (Int64 i = 0; i < n; ++i) {
        arr.set(index + i, bytes[i]);
    }
    return n;
}

} // namespace Quorvel::Core
