// Range<T>: an interval of countable values {start, end, step, hasStart, hasEnd, isClosed}.
// Array and string slicing read a Range<Int64> as an index interval; the step is never 0.
#pragma once

#include "std/core/object.h"

namespace Quorvel::Core {

// Throws IllegalArgumentException "Invalid argument 'step': must be non-zero.".
[[noreturn]] QV_CORE_API void ThrowRangeStepZero();

template <typename T>
struct Range {
    T start;
    T end;
    Int64 step;
    Bool hasStart;
    Bool hasEnd;
    Bool isClosed;

    QV_VALUE_REFERENCES(Range, start, end)

    // The constructor: the step test, then the six fields in order.
    static Range make(T start, T end, Int64 step, Bool hasStart, Bool hasEnd, Bool isClosed)
    {
        if (step == 0) {
            ThrowRangeStepZero();
        }
        return Range{start, end, step, hasStart, hasEnd, isClosed};
    }
};
static_assert(sizeof(Range<Int64>) == 32);

} // namespace Quorvel::Core
