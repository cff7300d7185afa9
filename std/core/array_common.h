// The array extensions the core builds on: toArray of a whole RawArray, the storage filling of the
// constructor from a function, and the pinning of an array's storage around a call into C.
#pragma once

#include "std/core/array.h"
#include "std/core/libc.h"

namespace Quorvel::Core {

// The whole storage as a view (start 0); the empty array Array<T>() for length 0.
template <typename T>
Array<T> toArray(RawArray<T>* raw)
{
    return raw->length == 0 ? Array<T>::make() : Array<T>::make(raw, 0, raw->length);
}

// Element i = initElement(i) for every index of raw, ascending, each stored before the next call.
template <typename T>
void arrayInitByFunction(RawArray<T>* raw, Closure<T(Int64)> initElement)
{
    for (Int64 i = 0; i < raw->length; ++i) {
        WriteElement(raw, i, initElement(i));
    }
}

// A pinned array: `pointer` addresses the view's first element inside the pinned storage; the
// storage released is that of `array`.
template <typename T>
struct CPointerHandle {
    CPointer<T> pointer;
    Array<T> array;

    QV_VALUE_REFERENCES(CPointerHandle, array)

    static CPointerHandle make(CPointer<T> pointer, Array<T> array) { return CPointerHandle{pointer, array}; }
    // A null pointer and the empty array.
    static CPointerHandle make() { return CPointerHandle{nullptr, Array<T>::make()}; }
};

// Every acquisition is followed, after the C call, by exactly one release of the handle it gave.
template <typename T>
CPointerHandle<T> acquireArrayRawData(Array<T> arr)
{
    bool isCopyFlag = false;
    auto* first = static_cast<T*>(QV_VCC_AcquireRawData(arr.rawptr, &isCopyFlag));
    return CPointerHandle<T>::make(first + arr.start, arr);
}

template <typename T>
Unit releaseArrayRawData(CPointerHandle<T> handle)
{
    QV_VCC_ReleaseRawData(handle.array.rawptr, handle.pointer - handle.array.start, false);
    return {};
}

} // namespace Quorvel::Core
