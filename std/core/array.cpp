// The out-of-line part of Array<T>: the bounds messages, the checks of slicing and copying, and
// the Array.tt template whose instances describe arrays held in storage.
#include <cstdio>
#include <cstdlib>

#include "std/core/array.h"
#include "std/core/illegal_argument_exception.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/negative_array_size_exception.h"
#include "std/core/string_builder.h"

namespace Quorvel::Core {

// Holds the slow side of array access. The inline members in array.h test bounds with a few
// compares and come here when a test fails, to build the message and throw. The slice, split and
// copy checks repeat the whole test in a fixed order, so the first failing condition decides the
// exception. Range subscripts differ: CheckedArrayRange runs for each of them and returns the
// bounds from which the caller makes its view or copy.
QV_DEFINE_TEMPLATE_OF_KIND(Array, Struct);

namespace {

// The interval text of a range: the start and the end as given (a missing start is 0, a missing
// end the size; no closed-end adjustment), the end first for a negative step.
String rangeToString(Int64 size, Int64 start, Int64 end, Int64 step, Bool hasStart, Bool hasEnd, Bool isClosed)
{
    const Int64 s = hasStart ? start : 0;
    const Int64 e = hasEnd ? end : size;
    // Start 2 and end 7 read "[2, 7)" for step 1 and "(7, 2]" for step -1, or "[2, 7]" and "[7,
    // 2]" when closed. The bracket at the start is square in each form, since the start belongs to
    // the range.
    if (step > 0) {
        return isClosed ? BuildString(QV_STR("["), s, QV_STR(", "), e, QV_STR("]"))
                        : BuildString(QV_STR("["), s, QV_STR(", "), e, QV_STR(")"));
    }
    return isClosed ? BuildString(QV_STR("["), e, QV_STR(", "), s, QV_STR("]"))
                    : BuildString(QV_STR("("), e, QV_STR(", "), s, QV_STR("]"));
}

} // namespace

String arrayIndexOutOfBoundsExceptionMessage(Int64 size, Int64 index)
{
    return BuildString(QV_STR("Index out of bounds: index is '"), index, QV_STR("', but array size is '"), size,
                       QV_STR("'."));
}

String arraySliceOutOfBoundsExceptionMessage(Int64 size, Int64 start, Int64 len)
{
    return BuildString(QV_STR("Slice out of bounds: start is '"), start, QV_STR("', length is '"), len,
                       QV_STR("', but array size is '"), size, QV_STR("'."));
}

String arrayRangeOutOfBoundsExceptionMessage(Int64 size, Int64 start, Int64 end, Int64 step, Bool hasStart, Bool hasEnd,
                                             Bool isClosed)
{
    return BuildString(QV_STR("Range out of bounds: range is '"),
                       rangeToString(size, start, end, step, hasStart, hasEnd, isClosed),
                       QV_STR("', but array size is '"), size, QV_STR("'."));
}

String arrayInvalidRangeStepExceptionMessage(Int64 step)
{
    return BuildString(QV_STR("Array slice step must be 1, got '"), step, QV_STR("'."));
}

String arrayInvalidRangeSizeExceptionMessage(Int64 arraySize, Int64 rangeSize)
{
    return BuildString(QV_STR("Array size '"), arraySize, QV_STR("' does not match range size '"), rangeSize,
                       QV_STR("'."));
}

void ThrowArrayIndexOutOfBounds(Int64 size, Int64 index)
{
    // Array passes the index as the caller gave it and the view's own length, so for a slice both
    // numbers are relative to the slice, not to the shared storage.
    ThrowNew<IndexOutOfBoundsException>(arrayIndexOutOfBoundsExceptionMessage(size, index));
}

void ThrowNegativeArraySize()
{
    ThrowNew<NegativeArraySizeException>();
}

void ThrowArrayRangeSize(Int64 arraySize, Int64 rangeSize)
{
    // In a range assignment the first number is the length of the assigned array, not of the
    // target: three elements assigned to a range of two report array size 3 and range size 2.
    ThrowNew<IllegalArgumentException>(arrayInvalidRangeSizeExceptionMessage(arraySize, rangeSize));
}

void ThrowCopyToSmallerArray(Int64 dstSize, Int64 size)
{
    ThrowNew<IllegalArgumentException>(BuildString(QV_STR("Destination array size '"), dstSize,
                                                   QV_STR("' is less than source array size '"), size, QV_STR("'.")));
}

void ViewOutsideStorage(Int64 storageLength, Int64 start, Int64 len)
{
    std::fprintf(stderr, "Check failed: array view start %lld, length %lld outside storage of length %lld\n",
                 static_cast<long long>(start), static_cast<long long>(len), static_cast<long long>(storageLength));
    // The declaration is noreturn, and this abort keeps that promise; nothing is thrown that a
    // caller could catch.
    std::abort();
}

void CheckSlice(Int64 size, Int64 start, Int64 len)
{
    if (start < 0 || len < 0) {
        ThrowNew<IndexOutOfBoundsException>(arraySliceOutOfBoundsExceptionMessage(size, start, len));
    }
    // The checked add throws on overflow instead of wrapping to a negative end that would pass
    // this test. Size 5, start 3, length 4 gives 7 and the bounds message; start 1 with the
    // largest Int64 as length never reaches the comparison.
    if (add(start, len) > size) {
        ThrowNew<IndexOutOfBoundsException>(arraySliceOutOfBoundsExceptionMessage(size, start, len));
    }
}

void CheckSplitAt(Int64 size, Int64 mid)
{
    // Both ends are valid: mid 0 makes the first part empty, and mid equal to size the second.
    if (mid < 0 || mid > size) {
        ThrowNew<IllegalArgumentException>(BuildString(QV_STR("Invalid argument 'mid': value '"), mid,
                                                       QV_STR("' is out of bounds, array size is '"), size,
                                                       QV_STR("'.")));
    }
}

Bool CheckCopyTo(Int64 size, Int64 dstSize, Int64 srcStart, Int64 dstStart, Int64 copyLen)
{
    // Must stay ahead of the index tests: copyTo's quick test requires a positive length, so an
    // empty copy lands here, and false makes it skip the copy even with indexes out of range.
    if (copyLen == 0) {
        return false;
    }
    if (copyLen < 0) {
        ThrowNew<IllegalArgumentException>(BuildString(
            QV_STR("Invalid argument 'copyLen': expected a non-negative value, got '"), copyLen, QV_STR("'.")));
    }
    if (srcStart < 0 || dstStart < 0) {
        ThrowNew<IndexOutOfBoundsException>(BuildString(QV_STR("Index out of bounds: negative index, srcStart is '"),
                                                        srcStart, QV_STR("', dstStart is '"), dstStart, QV_STR("'.")));
    }
    // Equality fails too, because copyLen is at least 1 by now and a start at the size leaves no
    // element to read.
    if (srcStart >= size) {
        ThrowNew<IndexOutOfBoundsException>(BuildString(QV_STR("Index out of bounds: srcStart '"), srcStart,
                                                        QV_STR("' is greater than or equal to array size '"), size,
                                                        QV_STR("'.")));
    }
    if (dstStart >= dstSize) {
        ThrowNew<IndexOutOfBoundsException>(BuildString(QV_STR("Index out of bounds: dstStart '"), dstStart,
                                                        QV_STR("' is greater than or equal to target array size '"),
                                                        dstSize, QV_STR("'.")));
    }
    // The tests above leave each start between 0 and its size, so these subtractions cannot
    // overflow, whereas srcStart + copyLen could. Size 10 with srcStart 7 leaves 3, so a copyLen
    // of 4 throws.
    if (size - srcStart < copyLen || dstSize - dstStart < copyLen) {
        ThrowNew<IndexOutOfBoundsException>(BuildString(
            QV_STR("Copy length out of bounds: copyLen is '"), copyLen, QV_STR("', but available source length is '"),
            size - srcStart, QV_STR("' and available destination length is '"), dstSize - dstStart, QV_STR("'.")));
    }
    return true;
}

Tuple<Int64, Int64> NormalizeArrayRange(Int64 size, const Range<Int64>& range)
{
    const Int64 s = range.hasStart ? range.start : 0;
    Int64 e = range.hasEnd ? range.end : size;
    // Only an end that was given is moved; a missing one is already the exclusive size. Closed 2
    // to 4 with step 1 becomes (2, 5), and closed 4 to 0 with step -1 becomes (4, -1).
    if (range.isClosed && range.hasEnd) {
        // Wrapping keeps this function from throwing: a closed end at the largest Int64 becomes
        // the smallest, which CheckedArrayRange then rejects because the end lies below the start.
        e = range.step >= 1 ? wrappingAdd(e, Int64{1}) : wrappingSub(e, Int64{1});
    }
    return {s, e};
}

Tuple<Int64, Int64> CheckedArrayRange(Int64 size, const Range<Int64>& range)
{
    if (range.step != 1) {
        ThrowNew<IllegalArgumentException>(arrayInvalidRangeStepExceptionMessage(range.step));
    }
    const auto [s, e] = NormalizeArrayRange(size, range);
    // Once this holds, e - s lies between 0 and size, and callers use it as the element count. An
    // empty range at the very end, with s and e both equal to size, is legal.
    if (!(s >= 0 && s <= e && e <= size)) {
        // Passes the range as written, not s and e: closed 2 to 4 on size 4 fails with e = 5 but
        // is reported as "[2, 4]".
        ThrowNew<IndexOutOfBoundsException>(arrayRangeOutOfBoundsExceptionMessage(
            size, range.start, range.end, range.step, range.hasStart, range.hasEnd, range.isClosed));
    }
    return {s, e};
}

} // namespace Quorvel::Core
