// The Array<T> value: a view {RawArray<T>* rawptr, Int64 start, Int64 len} on shared storage.
#pragma once

#include "std/core/object.h"

namespace Quorvel::Core {

template <typename T>
struct Array {
    RawArray<T>* rawptr;
    Int64 start;
    Int64 len;

    QV_VALUE_REFERENCES(Array, rawptr)
};
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(Array<UInt8>) == 24); // the Int64 members are 8-aligned
#else
static_assert(sizeof(Array<UInt8>) == 24);
#endif

} // namespace Quorvel::Core
