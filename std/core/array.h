// Array<T>: a value that views element storage, {RawArray<T>* rawptr, Int64 start, Int64 len}.
// Copying an Array copies the view, never the elements; slices share the storage, and a write
// through any view is seen through all views of that storage. Subscripts are bounds-checked.
//
// Constructors are the static make(...) functions (the aggregate form Array<T>{} is the zero
// view, used for fields and globals before their initialiser runs):
//   make(rawptr, start, len)   the view, stored unchecked (the asan build asserts it lies inside)
//   make()                     new storage of length 0
//   make(size, item)           new storage, every element a copy of item
//   make(size, initElement)    new storage, element i = initElement(i), ascending
// Failures are thrown out of line by the functions declared below; each builds its message with
// a StringBuilder.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "std/core/builtin_type_infos.h"
#include "std/core/closure.h"
#include "std/core/generic_class.h"
#include "std/core/option.h"
#include "std/core/range.h"
#include "std/core/tuple.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN_BUILD 1
#endif
#endif

namespace Quorvel::Core {

struct String;

// The message builders of the file array (Int64 values in decimal).
QV_CORE_API String arrayIndexOutOfBoundsExceptionMessage(Int64 size, Int64 index);
QV_CORE_API String arraySliceOutOfBoundsExceptionMessage(Int64 size, Int64 start, Int64 len);
QV_CORE_API String arrayRangeOutOfBoundsExceptionMessage(Int64 size, Int64 start, Int64 end, Int64 step, Bool hasStart,
                                                         Bool hasEnd, Bool isClosed);
QV_CORE_API String arrayInvalidRangeStepExceptionMessage(Int64 step);
QV_CORE_API String arrayInvalidRangeSizeExceptionMessage(Int64 arraySize, Int64 rangeSize);

// IndexOutOfBoundsException with arrayIndexOutOfBoundsExceptionMessage.
[[noreturn]] QV_CORE_API void ThrowArrayIndexOutOfBounds(Int64 size, Int64 index);
// NegativeArraySizeException without a message.
[[noreturn]] QV_CORE_API void ThrowNegativeArraySize();
// IllegalArgumentException with arrayInvalidRangeSizeExceptionMessage.
[[noreturn]] QV_CORE_API void ThrowArrayRangeSize(Int64 arraySize, Int64 rangeSize);
// IllegalArgumentException "Destination array size '<dst size>' is less than source array size '<size>'."
[[noreturn]] QV_CORE_API void ThrowCopyToSmallerArray(Int64 dstSize, Int64 size);
// The view constructor was handed bounds outside its storage (asan build only).
[[noreturn]] QV_CORE_API void ViewOutsideStorage(Int64 storageLength, Int64 start, Int64 len);

// The checks of slice(start, len) on a view of `size` elements, in order: the bounds message for a
// negative start or length, OverflowException "add" when the end overflows, the bounds message
// for an end beyond the size.
QV_CORE_API void CheckSlice(Int64 size, Int64 start, Int64 len);
// splitAt(mid): IllegalArgumentException unless 0 <= mid <= size.
QV_CORE_API void CheckSplitAt(Int64 size, Int64 mid);
// The checks of copyTo(dst, srcStart, dstStart, copyLen), in order; false when copyLen is 0 (the
// copy does nothing, whatever the indexes), true when the copy may go ahead.
QV_CORE_API Bool CheckCopyTo(Int64 size, Int64 dstSize, Int64 srcStart, Int64 dstStart, Int64 copyLen);
// normalize(range) against a view of `size` elements: (first index, exclusive end).
QV_CORE_API Tuple<Int64, Int64> NormalizeArrayRange(Int64 size, const Range<Int64>& range);
// The step test, normalisation and legality test of a range subscript, with their exceptions.
QV_CORE_API Tuple<Int64, Int64> CheckedArrayRange(Int64 size, const Range<Int64>& range);

// Every element read and write of package code goes through this pair; a collector's barrier
// for reference elements goes here.
template <typename T>
inline T ReadElement(const RawArray<T>* storage, Int64 index)
{
    return storage->Elements()[index];
}

template <typename T>
inline void WriteElement(RawArray<T>* storage, Int64 index, const T& value)
{
    storage->Elements()[index] = value;
}

// New storage of `length` elements, zero-filled, from the entry point for T's element kind.
template <typename T>
RawArray<T>* NewRawArray(Int64 length)
{
    const TypeInfo* type = TypeInfoOf<RawArray<T>*>();
    void* storage;
    if constexpr (ObjectReference<T>) {
        storage = QV_VCC_NewObjArray(type, length);
    } else if constexpr (std::is_scalar_v<T> || std::is_same_v<T, Float16> || std::is_same_v<T, Unit>) {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        if constexpr (sizeof(T) == 1) {
            storage = QV_VCC_NewArray8(type, length);
        } else if constexpr (sizeof(T) == 2) {
            storage = QV_VCC_NewArray16(type, length);
        } else if constexpr (sizeof(T) == 4) {
            storage = QV_VCC_NewArray32(type, length);
        } else {
            storage = QV_VCC_NewArray64(type, length);
        }
    } else {
        storage = QV_VCC_NewArray(type, length); // struct elements: the element size of the record
    }
    return static_cast<RawArray<T>*>(static_cast<Object*>(storage));
}

// A bulk copy is made of pieces of at most kCopyPieceBytes (0x7FFFFFF8) bytes.
inline constexpr Int64 kCopyPieceBytes = 0x7FFFFFF8;

// The pieces of a bulk copy of `total` bytes, as piece(offset, bytes) calls. Ascending: while the
// bytes done plus a full piece are less than the total, a full piece; then one last piece of the
// rest (a full one, or zero bytes for an empty run). Descending: the same pieces, last first,
// which keeps an overlapping copy to a higher address within one storage correct.
template <typename Piece>
inline __attribute__((always_inline)) void ForEachCopyPiece(Int64 total, Bool descending, Piece&& piece)
{
    if (total <= kCopyPieceBytes) { // the usual case: one piece
        piece(0, total);
        return;
    }
    const Int64 fullPieces = total > 0 ? (total - 1) / kCopyPieceBytes : 0;
    const Int64 lastOffset = fullPieces * kCopyPieceBytes;
    if (descending) {
        piece(lastOffset, total - lastOffset);
        for (Int64 i = fullPieces; i > 0; --i) {
            piece((i - 1) * kCopyPieceBytes, kCopyPieceBytes);
        }
    } else {
        for (Int64 i = 0; i < fullPieces; ++i) {
            piece(i * kCopyPieceBytes, kCopyPieceBytes);
        }
        piece(lastOffset, total - lastOffset);
    }
}

// Whether a copy takes its pieces last first: when it goes to a higher address within one storage.
inline Bool CopyDescending(const void* dstStorage, const char* dstAddress, const void* srcStorage,
                           const char* srcAddress)
{
    return dstStorage == srcStorage && dstAddress > srcAddress;
}

// Byte elements hold no references, so a short run of them needs neither a barrier nor the
// runtime: it is copied inline up to kInlineCopyBytes.
template <typename T>
inline constexpr Bool kInlineCopyable = std::is_scalar_v<T> && !std::is_pointer_v<T> && sizeof(T) == 1;
inline constexpr Int64 kInlineCopyBytes = 64;

// Fixed-size loads of `Width` bytes at the start and at the end of the run, both read before
// either is written, cover any run of Width to 2 * Width bytes, overlapping or not.
template <size_t Width>
inline __attribute__((always_inline)) void CopyRunEnds(char* dst, const char* src, Int64 bytes)
{
    unsigned char head[Width];
    unsigned char tail[Width];
    std::memcpy(head, src, Width);
    std::memcpy(tail, src + bytes - static_cast<Int64>(Width), Width);
    std::memcpy(dst, head, Width);
    std::memcpy(dst + bytes - static_cast<Int64>(Width), tail, Width);
}

// Copies 0 to kInlineCopyBytes bytes as memmove would; the shortest runs take the fewest tests.
inline __attribute__((always_inline)) void CopySmallBytes(char* dst, const char* src, Int64 bytes)
{
    if (bytes <= 16) {
        if (bytes >= 8) {
            CopyRunEnds<8>(dst, src, bytes);
        } else if (bytes >= 4) {
            CopyRunEnds<4>(dst, src, bytes);
        } else if (bytes >= 2) {
            CopyRunEnds<2>(dst, src, bytes);
        } else if (bytes == 1) {
            *dst = *src;
        }
    } else if (bytes >= 32) {
        CopyRunEnds<32>(dst, src, bytes);
    } else {
        CopyRunEnds<16>(dst, src, bytes);
    }
}

// A bulk copy through QV_VCC_ArrayCopyGeneric, piece by piece (kept out of line: the call
// dominates its cost).
template <typename T>
__attribute__((noinline)) void BulkCopyThroughRuntime(RawArray<T>* dst, char* dstAddress, RawArray<T>* src,
                                                      const char* srcAddress, Int64 count)
{
    ForEachCopyPiece(count * static_cast<Int64>(sizeof(T)), CopyDescending(dst, dstAddress, src, srcAddress),
                     [&](Int64 offset, Int64 bytes) {
                         QV_VCC_ArrayCopyGeneric(dst, dstAddress + offset, bytes, src, srcAddress + offset, bytes);
                     });
}

// Copies `count` elements from storage index srcIndex of src to storage index dstIndex of dst
// (the same storage or another): short runs of bytes inline at the caller, the rest through
// QV_VCC_ArrayCopyGeneric.
template <typename T>
inline __attribute__((always_inline)) void BulkCopy(RawArray<T>* dst, Int64 dstIndex, RawArray<T>* src, Int64 srcIndex,
                                                    Int64 count)
{
    auto* dstAddress = reinterpret_cast<char*>(dst->Elements() + dstIndex);
    auto* srcAddress = reinterpret_cast<const char*>(src->Elements() + srcIndex);
    if constexpr (kInlineCopyable<T>) {
        if (count <= kInlineCopyBytes) {
            CopySmallBytes(dstAddress, srcAddress, count);
            return;
        }
    }
    BulkCopyThroughRuntime(dst, dstAddress, src, srcAddress, count);
}

template <typename T>
void arrayInitByFunction(RawArray<T>* raw, Closure<T(Int64)> initElement);

QV_TEMPLATE_FORWARD(Array, "std.core:Array", 1);

template <typename T>
struct Array {
    RawArray<T>* rawptr;
    Int64 start;
    Int64 len;

    QV_VALUE_REFERENCES(Array, rawptr)

    // ---- Constructors ----
    static Array make(RawArray<T>* rawptr, Int64 start, Int64 len)
    {
#if defined(QV_ASAN_BUILD)
        const Int64 storageLength = rawptr != nullptr ? rawptr->length : 0;
        if (start < 0 || len < 0 || start > storageLength || len > storageLength - start) {
            ViewOutsideStorage(storageLength, start, len);
        }
#endif
        return Array{rawptr, start, len};
    }

    static Array make()
    {
        return Array{NewRawArray<T>(0), 0, 0};
    }

    // Every element a copy of item (for a reference, the same object).
    static Array make(Int64 size, T item)
    {
        if (size < 0) {
            ThrowNegativeArraySize();
        }
        RawArray<T>* raw = NewRawArray<T>(size);
        if (!IsZero(item)) { // new storage is zero-filled already
            for (Int64 i = 0; i < size; ++i) {
                WriteElement(raw, i, item);
            }
        }
        return Array{raw, 0, size};
    }

    static Array make(Int64 size, Closure<T(Int64)> initElement)
    {
        if (size < 0) {
            ThrowNegativeArraySize();
        }
        RawArray<T>* raw = NewRawArray<T>(size);
        arrayInitByFunction(raw, initElement);
        return Array{raw, 0, raw->length};
    }

    // ---- Size (the Collection members) ----
    Int64 size() const
    {
        return len;
    }
    Bool isEmpty() const
    {
        return len == 0;
    }

    // ---- Element access ----
    T operator[](Int64 index) const
    {
        if (static_cast<UInt64>(index) >= static_cast<UInt64>(len)) {
            ThrowArrayIndexOutOfBounds(len, index);
        }
        return ReadElement(rawptr, start + index);
    }

    // this[index] = value.
    void set(Int64 index, const T& value) const
    {
        if (static_cast<UInt64>(index) >= static_cast<UInt64>(len)) {
            ThrowArrayIndexOutOfBounds(len, index);
        }
        WriteElement(rawptr, start + index, value);
    }

    Option<T> get(Int64 index) const
    {
        if (static_cast<UInt64>(index) >= static_cast<UInt64>(len)) {
            return Option<T>::None();
        }
        return Option<T>::Some(ReadElement(rawptr, start + index));
    }

    T getUnchecked(Int64 index) const
    {
        return ReadElement(rawptr, start + index);
    }
    void setUnchecked(Int64 index, const T& value) const
    {
        WriteElement(rawptr, start + index, value);
    }

    Option<T> first() const
    {
        return len == 0 ? Option<T>::None() : Option<T>::Some((*this)[0]);
    }
    Option<T> last() const
    {
        return len == 0 ? Option<T>::None() : Option<T>::Some((*this)[len - 1]);
    }

    // ---- Views and range assignment ----
    Array operator[](const Range<Int64>& range) const
    {
        return rangeSlice(range);
    }

    Array rangeSlice(const Range<Int64>& range) const
    {
        const auto [s, e] = CheckedArrayRange(len, range);
        return make(rawptr, start + s, e - s);
    }

    // this[range] = value: value's elements copied into the range; nothing written when a check fails.
    void set(const Range<Int64>& range, const Array& value) const
    {
        const auto [s, e] = CheckedArrayRange(len, range);
        const Int64 n = e - s;
        if (value.len != n) {
            ThrowArrayRangeSize(value.len, n);
        }
        BulkCopy(rawptr, start + s, value.rawptr, value.start, n);
    }

    Array slice(Int64 sliceStart, Int64 sliceLen) const
    {
        if (sliceStart < 0 || sliceLen < 0 || sliceLen > len - sliceStart) {
            CheckSlice(len, sliceStart, sliceLen);
        }
        return make(rawptr, start + sliceStart, sliceLen);
    }

    Tuple<Array, Array> splitAt(Int64 mid) const
    {
        if (mid < 0 || mid > len) {
            CheckSplitAt(len, mid);
        }
        return {make(rawptr, start, mid), make(rawptr, start + mid, len - mid)};
    }

    Tuple<Int64, Int64> normalize(const Range<Int64>& range) const
    {
        return NormalizeArrayRange(len, range);
    }

    Bool isLegal(Int64 s, Int64 e) const
    {
        return s >= 0 && s <= e && e <= len;
    }

    // ---- Copies ----
    // Inlined everywhere: the checks are a few compares and the copy one runtime call.
    void copyTo(const Array& dst, Int64 srcStart, Int64 dstStart, Int64 copyLen) const
    {
        const Bool valid = copyLen > 0 && srcStart >= 0 && dstStart >= 0 && srcStart < len && dstStart < dst.len &&
            copyLen <= len - srcStart && copyLen <= dst.len - dstStart;
        if (valid || CheckCopyTo(len, dst.len, srcStart, dstStart, copyLen)) {
            BulkCopy(dst.rawptr, dst.start + dstStart, rawptr, start + srcStart, copyLen);
        }
    }

    // All elements to dst[0] onward; dst's elements from index len on keep their values.
    void copyTo(const Array& dst) const
    {
        if (len == 0) {
            return;
        }
        if (dst.len < len) {
            ThrowCopyToSmallerArray(dst.len, len);
        }
        BulkCopy(dst.rawptr, dst.start, rawptr, start, len);
    }

    // A new array holding a copy of the elements; an empty view gives new empty storage.
    Array clone() const
    {
        if (len == 0) {
            return make();
        }
        RawArray<T>* raw = NewRawArray<T>(len);
        BulkCopy(raw, 0, rawptr, start, len);
        return Array{raw, 0, len};
    }

    // New storage holding a copy of the view's elements, never the shared storage.
    RawArray<T>* toRawArray() const
    {
        RawArray<T>* raw = NewRawArray<T>(len);
        BulkCopy(raw, 0, rawptr, start, len);
        return raw;
    }

    QV_GENERIC_VALUE(Array, Struct, T)

private:
    static Bool IsZero(const T& item)
    {
        if constexpr (std::has_unique_object_representations_v<T> || std::is_pointer_v<T>) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&item);
            for (size_t i = 0; i < sizeof(T); ++i) {
                if (bytes[i] != 0) {
                    return false;
                }
            }
            return true;
        } else {
            return false;
        }
    }
};
static_assert(sizeof(Array<UInt8>) == 24 && alignof(Array<UInt8>) == 8);
static_assert(std::is_trivially_copyable_v<Array<UInt8>> && std::is_standard_layout_v<Array<UInt8>>);

} // namespace Quorvel::Core

// The extension functions the constructors call.
#include "std/core/array_common.h"
