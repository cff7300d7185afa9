// The array extensions the core builds on: toArray of a whole storage and the pinning handle.
#include <gtest/gtest.h>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/array.h"

namespace {

using namespace Quorvel::Core;

TEST(ArrayCommon, ToArrayViewsTheWholeStorage)
{
    RawArray<Int64>* four = NewRawArray<Int64>(4);
    const Array<Int64> whole = toArray(four);
    EXPECT_EQ(whole.rawptr, four);
    EXPECT_EQ(whole.start, 0);
    EXPECT_EQ(whole.size(), 4);
    RawArray<Int64>* none = NewRawArray<Int64>(0);
    const Array<Int64> empty = toArray(none);
    EXPECT_NE(empty.rawptr, none) << "Array<T>(): storage of its own";
    EXPECT_TRUE(empty.isEmpty());
}

TEST(ArrayCommon, APinnedViewPointsAtItsFirstElement)
{
    // The six elements are 0, 10, 20, 30, 40, 50, so slice(3, 2) views 30 and 40, and the pinned
    // pointer must sit three elements into the storage.
    const Array<Int64> a = Array<Int64>::make(6,
                                              Closure<Int64(Int64)>{[](Object*, Int64 i) { return 10 * i; }, nullptr});
    const Array<Int64> view = a.slice(3, 2);
    // Pins are counted against this starting value, so the test does not depend on pins held
    // before it.
    const int64_t pins = QvStandIn_PinnedRawDataCount();
    const CPointerHandle<Int64> handle = acquireArrayRawData(view);
    EXPECT_EQ(QvStandIn_PinnedRawDataCount(), pins + 1);
    EXPECT_EQ(handle.pointer, a.rawptr->Elements() + 3);
    EXPECT_EQ(handle.pointer[0], 30);
    EXPECT_EQ(handle.array.rawptr, a.rawptr);
    // With start 3 and the pointer at element 3, the difference is element 0.
    EXPECT_EQ(handle.pointer - handle.array.start, a.rawptr->Elements()) << "what the release hands back";
    releaseArrayRawData(handle);
    EXPECT_EQ(QvStandIn_PinnedRawDataCount(), pins);

    // A handle made without arguments has a null pointer, yet its array is a real empty array with
    // storage.
    const CPointerHandle<Int64> nothing = CPointerHandle<Int64>::make();
    EXPECT_EQ(nothing.pointer, nullptr);
    EXPECT_NE(nothing.array.rawptr, nullptr);
    EXPECT_TRUE(nothing.array.isEmpty());
}

} // namespace
