// The String constructors, String.empty with its file initialiser, the String record, and the
// rune-to-bytes conversion.
#include "std/core/string.h"

#include <limits>

#include "edgeguard/edgeguard.h"
#include "std/core/char_extension.h"
#include "std/core/illegal_argument_exception.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/string_builder.h"
#include "std/core/string_common.h"
#include "std/core/string_natives.h"

namespace Quorvel::Core {

// Builds strings as a window of storage pointer, 32-bit start and 32-bit length over bytes. The
// array and raw-storage constructors share the storage they are given, fromUtf8 and
// fromUtf8Unchecked clone it, and the pointer and rune constructors fill new storage. Wherever a
// length comes in, CheckStringSize runs before it is narrowed to 32 bits. Empty results of make()
// lie on EMPTY_UINT8_RAW_ARRAY, so the initialiser of string_common has to run first.
QV_DEFINE_STRUCT(String);

String String::empty;

namespace {

// The string of an array's window: the size test, then its three words.
String Wrap(Array<UInt8> bytes)
{
    CheckStringSize(bytes.len);
    return String::make(bytes.rawptr, narrow<UInt32>(bytes.start), narrow<UInt32>(bytes.len));
}

} // namespace

void CheckStringSize(Int64 n)
{
    constexpr UInt32 kMax = std::numeric_limits<UInt32>::max();
    // Compared as signed 64-bit: 4294967295 passes and 4294967296 throws. A negative n passes too,
    // so a caller that can get one tests for it itself.
    if (n > Int64{kMax}) {
        ThrowNew<IllegalArgumentException>(
            BuildString(QV_STR("String size '"), n, QV_STR("' exceeds maximum allowed size '"), kMax, QV_STR("'.")));
    }
}

String String::make()
{
    return String{EMPTY_UINT8_RAW_ARRAY, 0, 0};
}

String String::make(Array<UInt8> arr)
{
    return Wrap(arr);
}

String String::make(RawArray<UInt8>* raw)
{
    CheckStringSize(raw->length);
    return String{raw, 0, narrow<UInt32>(raw->length)};
}

String String::withRawData(Array<UInt8> arr)
{
    return Wrap(arr);
}

String String::fromUtf8Unchecked(Array<UInt8> arr)
{
    CheckStringSize(arr.len); // before the copy is allocated
    // The clone keeps later writes to the caller's array out of the string.
    return Wrap(arr.clone());
}

String String::fromUtf8(Array<UInt8> arr)
{
    // The check takes storage indexes: a window with start 5 and len 3 is checked as [5, 8), and a
    // fault is reported at 5 to 7.
    checkInvalid(arr.rawptr, arr.start, arr.start + arr.len);
    return fromUtf8Unchecked(arr);
}

Bool String::checkUtf8Encoding(Array<UInt8> arr)
{
    return findUtf8Fault(arr.rawptr, arr.start, arr.start + arr.len).kind == Utf8Fault::None;
}

Int64 utf8RuneSize(const RawArray<UInt8>* data, Int64 start, Int64 size)
{
    if (size < STRING_C_THRESHOLD) {
        Int64 count = 0;
        for (Int64 i = size - 1; i >= 0; --i) {
            const Int64 at = start + i;
            if (at < 0 || at >= data->length) {
                ThrowNew<IndexOutOfBoundsException>();
            }
            // Counts a byte unless its top two bits are 10: C3 A9 gives 1, as A9 & C0 is 80.
            count += (data->Elements()[at] & 0xC0) != 0x80 ? 1 : 0;
        }
        return count;
    }
    auto* storage = const_cast<RawArray<UInt8>*>(data);
    bool isCopy = false;
    auto* bytes = static_cast<UInt8*>(QV_VCC_AcquireRawData(storage, &isCopy));
    const Int64 count = QV_CORE_StringSize(bytes + start, size);
    QV_VCC_ReleaseRawData(storage, bytes, isCopy);
    return count;
}

String String::make(CPointer<const UInt8> ptr, Int64 size)
{
    CheckStringSize(size);
    // Tested before the pointer, so a null pointer with size 0 gives the empty string.
    if (size == 0) {
        return make();
    }
    // CheckStringSize lets negative sizes through; they must stop before the allocation.
    if (size < 0) {
        ThrowNegativeArraySize();
    }
    if (ptr == nullptr) {
        ThrowNew<IllegalArgumentException>(BuildString(
            QV_STR("Invalid argument 'ptr': expected a non-null pointer, got null with size '"), size, QV_STR("'.")));
    }
    RawArray<UInt8>* storage = NewRawArray<UInt8>(size);
    if (size < STRING_C_THRESHOLD) {
        for (Int64 i = 0; i < size; ++i) {
            WriteElement(storage, i, ptr[i]);
        }
    } else {
        // memcpy_s refuses more than BRINDLE_MEM_MAX_LEN bytes at once (and leaves the storage
        // zero): the copy goes in the pieces of a bulk copy.
        static_assert(kCopyPieceBytes <= BRINDLE_MEM_MAX_LEN);
        bool isCopy = false;
        auto* bytes = static_cast<UInt8*>(QV_VCC_AcquireRawData(storage, &isCopy));
        ForEachCopyPiece(size, false, [&](Int64 offset, Int64 count) {
            memcpy_s(bytes + offset, static_cast<size_t>(count), ptr + offset, static_cast<size_t>(count));
        });
        QV_VCC_ReleaseRawData(storage, bytes, isCopy);
    }
    // A plain cast loses nothing: size is 1 to 4294967295 here.
    return String{storage, 0, static_cast<UInt32>(size)};
}

String String::make(Array<Rune> runes)
{
    if (runes.isEmpty()) {
        return make();
    }
    // getBytes returns a new array that nothing else holds, so it is wrapped without a clone.
    return Wrap(RunesToUtf8Bytes::getBytes(runes));
}

Int64 RunesToUtf8Bytes::getSize(Array<Rune> runes)
{
    Int64 total = 0;
    for (Int64 i = runes.len - 1; i >= 0; --i) {
        total = add(total, RuneExtension::utf8Size(runes[i]));
    }
    return total;
}

Array<UInt8> RunesToUtf8Bytes::getBytes(Array<Rune> runes)
{
    const Int64 n = getSize(runes);
    Array<UInt8> out = Array<UInt8>::make(n, UInt8{0});
    Int64 pos = 0;
    for (Int64 i = 0; i < runes.len; ++i) {
        const Rune r = runes[i];
        if (static_cast<UInt32>(r) <= 0x7F) {
            out.set(pos, static_cast<UInt8>(r));
            pos = add(pos, Int64{1});
        } else {
            // The return value is the number of bytes written: for U+0061 and U+00E9, n is 3 and
            // pos goes 0, 1, 3.
            pos = add(pos, RuneExtension::intoUtf8Array(r, out, pos));
        }
    }
    return out;
}

} // namespace Quorvel::Core

QV_DEFINE_FILE_INITIALISER(string)
{
    Quorvel::Core::String::empty = QV_STR("");
}
