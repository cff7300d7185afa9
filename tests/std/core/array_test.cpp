// Array<T>: the bounds errors with their exact texts, views that share storage, copies that do
// not, overlapping copies within one storage, and the pieces of a bulk copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/array.h"
#include "std/core/string_builder.h"
#include "tests/std/core/thrown.h"

namespace {

using namespace Quorvel::Core;
using StdCoreTests::Thrown;
using StdCoreTests::ThrownBy;

// The largest end a range can carry: adding one for a closed end wraps it, and adding it to a
// start of 1 in slice overflows.
constexpr Int64 kMax = std::numeric_limits<Int64>::max();

// Builds new storage of exactly the listed length, zero-filled first and then written through the
// checked set, so arrays from two calls never share elements.
Array<Int64> Ints(std::initializer_list<Int64> values)
{
    Array<Int64> a = Array<Int64>::make(static_cast<Int64>(values.size()), Int64{0});
    Int64 i = 0;
    for (Int64 v : values) {
        a.set(i++, v);
    }
    return a;
}

// Takes a snapshot through the checked index operator. Indices are relative to the view, so a
// slice yields its own elements and not the whole storage.
std::vector<Int64> Elements(const Array<Int64>& a)
{
    std::vector<Int64> out;
    for (Int64 i = 0; i < a.size(); ++i) {
        out.push_back(a[i]);
    }
    return out;
}

// Spells out all the range fields, so a case can leave out a start or end while still passing a
// value that must then be ignored. A step of 0 already throws here, before any array is involved.
Range<Int64> R(Int64 start, Int64 end, Int64 step, Bool hasStart, Bool hasEnd, Bool isClosed)
{
    return Range<Int64>::make(start, end, step, hasStart, hasEnd, isClosed);
}

Range<Int64> HalfOpen(Int64 start, Int64 end)
{
    return R(start, end, 1, true, true, false);
}

// Runs a table of calls against small arrays and compares the exception class and text. An
// expected value of {} marks a call that must succeed, such as the empty range or slice starting
// at the array's size.
TEST(ArrayCore, EveryFailureHasItsClassAndText)
{
    const Array<Int64> a = Ints({1, 2, 3});
    const Array<Int64> two = Ints({0, 0});
    // Large enough that a copy of up to three elements from a fails over its source or arguments
    // and not for lack of room in the destination.
    const Array<Int64> ten = Array<Int64>::make(10, Int64{0});
    const Array<Int64> empty = Array<Int64>::make();
    struct Case {
        const char* what;
        std::function<void()> call;
        Thrown expected;
    };
    const std::string kIndex = "IndexOutOfBoundsException", kArgument = "IllegalArgumentException";
    // The cases also pin the order of the checks. A range assignment reports a bad range before a
    // size mismatch: 1..4 holds three elements and two holds two, yet the range is named. copyTo
    // returns at length 0 before looking at the indices, reports a negative length before a
    // negative index, and checks the starts before the available lengths: from 1 in an array of 3
    // there are 2 elements left, so a length of 3 fails.
    const Case cases[] = {
        {"a[-1]", [&] { (void)a[-1]; }, {kIndex, "Index out of bounds: index is '-1', but array size is '3'."}},
        {"a[3]", [&] { (void)a[3]; }, {kIndex, "Index out of bounds: index is '3', but array size is '3'."}},
        {"a[-1] = 0", [&] { a.set(-1, 0); }, {kIndex, "Index out of bounds: index is '-1', but array size is '3'."}},
        {"a[3] = 0", [&] { a.set(3, 0); }, {kIndex, "Index out of bounds: index is '3', but array size is '3'."}},
        {"a[0..3:2]",
         [&] { (void)a[R(0, 3, 2, true, true, false)]; },
         {kArgument, "Array slice step must be 1, got '2'."}},
        {"a[3..0:-1]",
         [&] { (void)a[R(3, 0, -1, true, true, false)]; },
         {kArgument, "Array slice step must be 1, got '-1'."}},
        {"a[0..=3]",
         [&] { (void)a[R(0, 3, 1, true, true, true)]; },
         {kIndex, "Range out of bounds: range is '[0, 3]', but array size is '3'."}},
        {"a[..5]",
         [&] { (void)a[R(0, 5, 1, false, true, false)]; },
         {kIndex, "Range out of bounds: range is '[0, 5)', but array size is '3'."}},
        {"a[2..1]",
         [&] { (void)a[HalfOpen(2, 1)]; },
         {kIndex, "Range out of bounds: range is '[2, 1)', but array size is '3'."}},
        {"a[0..=Max] wraps",
         [&] { (void)a[R(0, kMax, 1, true, true, true)]; },
         {kIndex, "Range out of bounds: range is '[0, 9223372036854775807]', but array size is '3'."}},
        {"a[3..3]", [&] { (void)a[HalfOpen(3, 3)]; }, {}},
        {"a[3..]", [&] { (void)a[R(3, kMax, 1, true, false, false)]; }, {}},
        {"a[0..2] = size 3",
         [&] { a.set(HalfOpen(0, 2), a); },
         {kArgument, "Array size '3' does not match range size '2'."}},
        {"a[0..2:2] = two",
         [&] { a.set(R(0, 2, 2, true, true, false), two); },
         {kArgument, "Array slice step must be 1, got '2'."}},
        {"a[1..4] = two",
         [&] { a.set(HalfOpen(1, 4), two); },
         {kIndex, "Range out of bounds: range is '[1, 4)', but array size is '3'."}},
        {"slice(1, 5)",
         [&] { (void)a.slice(1, 5); },
         {kIndex, "Slice out of bounds: start is '1', length is '5', but array size is '3'."}},
        {"slice(-1, 0)",
         [&] { (void)a.slice(-1, 0); },
         {kIndex, "Slice out of bounds: start is '-1', length is '0', but array size is '3'."}},
        {"slice(0, -1)",
         [&] { (void)a.slice(0, -1); },
         {kIndex, "Slice out of bounds: start is '0', length is '-1', but array size is '3'."}},
        {"slice(1, Max)", [&] { (void)a.slice(1, kMax); }, {"OverflowException", "add"}},
        {"slice(3, 0)", [&] { (void)a.slice(3, 0); }, {}},
        {"splitAt(4)",
         [&] { (void)a.splitAt(4); },
         {kArgument, "Invalid argument 'mid': value '4' is out of bounds, array size is '3'."}},
        {"splitAt(-1)",
         [&] { (void)a.splitAt(-1); },
         {kArgument, "Invalid argument 'mid': value '-1' is out of bounds, array size is '3'."}},
        {"copyTo(len 0, src -5)", [&] { a.copyTo(ten, -5, -7, 0); }, {}},
        {"copyTo(len -1, src -5)",
         [&] { a.copyTo(ten, -5, 0, -1); },
         {kArgument, "Invalid argument 'copyLen': expected a non-negative value, got '-1'."}},
        {"copyTo(src -1, dst -2)",
         [&] { a.copyTo(ten, -1, -2, 1); },
         {kIndex, "Index out of bounds: negative index, srcStart is '-1', dstStart is '-2'."}},
        {"copyTo(src 3)",
         [&] { a.copyTo(ten, 3, 0, 1); },
         {kIndex, "Index out of bounds: srcStart '3' is greater than or equal to array size '3'."}},
        {"copyTo(dst 2 of 2)",
         [&] { a.copyTo(two, 0, 2, 1); },
         {kIndex, "Index out of bounds: dstStart '2' is greater than or equal to target array size '2'."}},
        {"copyTo(1, 0, 3) into 10",
         [&] { a.copyTo(ten, 1, 0, 3); },
         {kIndex,
          "Copy length out of bounds: copyLen is '3', but available source length is '2' and available destination "
          "length is '10'."}},
        {"copyTo(0, 1, 2) into 2",
         [&] { a.copyTo(two, 0, 1, 2); },
         {kIndex,
          "Copy length out of bounds: copyLen is '2', but available source length is '3' and available destination "
          "length is '1'."}},
        {"copyTo(two)",
         [&] { a.copyTo(two); },
         {kArgument, "Destination array size '2' is less than source array size '3'."}},
        {"empty.copyTo(two)", [&] { empty.copyTo(two); }, {}},
        {"init(-1, x)", [&] { (void)Array<Int64>::make(-1, Int64{7}); }, {"NegativeArraySizeException", ""}},
        {"init(-1, f)",
         [&] {
             (void)Array<Int64>::make(-1, Closure<Int64(Int64)>{[](Object*, Int64 i) { return i; }, nullptr});
         },
         {"NegativeArraySizeException", ""}},
        {"step 0",
         [&] { (void)R(0, 1, 0, true, true, false); },
         {kArgument, "Invalid argument 'step': must be non-zero."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownBy(c.call), c.expected) << c.what;
    }
    EXPECT_EQ(Elements(a), (std::vector<Int64>{1, 2, 3})) << "nothing is written when a check fails";
    // The array two is the destination of failing copies and of the copy from the empty array; its
    // zeros show that neither kind wrote to it.
    EXPECT_EQ(Elements(two), (std::vector<Int64>{0, 0}));
}

TEST(ArrayCore, RangeTextsPutTheEndFirstForANegativeStep)
{
    // The array size is 3 throughout. A missing start prints as 0 and a missing end as 3, so the 7
    // and 8 must not show up. For a negative step the two bounds swap places, and the bracket of
    // an open end moves with it: from 2 down to 0 exclusive reads (0, 2].
    const struct {
        Int64 start, end, step;
        Bool hasStart, hasEnd, isClosed;
        const char* range;
    } cases[] = {
        {1, 2, 1, true, true, true, "[1, 2]"},    {1, 2, 1, true, true, false, "[1, 2)"},
        {2, 0, -1, true, true, true, "[0, 2]"},   {2, 0, -1, true, true, false, "(0, 2]"},
        {7, 8, 2, false, false, false, "[0, 3)"}, {7, 8, -2, false, false, true, "[3, 0]"},
    };
    for (const auto& c : cases) {
        const std::string expected = std::string("Range out of bounds: range is '") + c.range +
            "', but array size is '3'.";
        // The message is built directly because indexing with a step other than 1 is refused with
        // the step message, so these texts could not all be reached through an array.
        EXPECT_EQ(
            arrayRangeOutOfBoundsExceptionMessage(3, c.start, c.end, c.step, c.hasStart, c.hasEnd, c.isClosed).View(),
            expected);
    }
}

TEST(ArrayCore, NormalizeAdjustsAClosedEndOnly)
{
    // Normalizing turns a range into a start and an exclusive end without checking it. A closed
    // end moves by one in the direction of the step: 1..=2 ends at 3, and 2 down to 0 ends at -1.
    // Missing bounds become 0 and the size.
    const Array<Int64> a = Ints({1, 2, 3});
    const struct {
        Range<Int64> range;
        Int64 s, e;
    } cases[] = {
        {HalfOpen(1, 2), 1, 2},
        {R(1, 2, 1, true, true, true), 1, 3},
        {R(2, 0, -1, true, true, true), 2, -1},
        {R(5, 9, 1, false, false, true), 0, 3},                                  // no end: isClosed ignored
        {R(0, kMax, 1, true, true, true), 0, std::numeric_limits<Int64>::min()}, // wraps
    };
    for (const auto& c : cases) {
        // The closed end at the largest value wraps to the smallest instead of throwing. That
        // leaves the end below the start, which is how such an index ends up as a range error and
        // not as an overflow.
        const auto [s, e] = a.normalize(c.range);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(e, c.e);
    }
    // A pair is legal when 0 <= start <= end <= size. Start 3 with end 3 passes as an empty range
    // at the very end.
    EXPECT_TRUE(a.isLegal(0, 3));
    EXPECT_TRUE(a.isLegal(3, 3));
    EXPECT_FALSE(a.isLegal(-1, 2));
    EXPECT_FALSE(a.isLegal(2, 1));
    EXPECT_FALSE(a.isLegal(0, 4));
}

TEST(ArrayCore, ElementAccessAndOptionalElements)
{
    const Array<Int64> a = Ints({4, 5, 6});
    EXPECT_EQ(a[0], 4);
    // Where the index operator throws, get answers none for an index outside the array.
    EXPECT_EQ(a.get(2).getOrThrow(), 6);
    EXPECT_TRUE(a.get(-1).isNone());
    EXPECT_TRUE(a.get(3).isNone());
    EXPECT_EQ(a.first().getOrThrow(), 4);
    EXPECT_EQ(a.last().getOrThrow(), 6);
    const Array<Int64> one = Ints({9});
    EXPECT_EQ(one.first().getOrThrow(), 9);
    EXPECT_EQ(one.last().getOrThrow(), 9);
    const Array<Int64> empty = Array<Int64>::make();
    EXPECT_TRUE(empty.first().isNone());
    EXPECT_TRUE(empty.last().isNone());
    // The array is const and still takes a write: const covers the view, while the elements live
    // in the shared storage. The caller must keep the index in range for the unchecked pair.
    a.setUnchecked(1, 50);
    EXPECT_EQ(a.getUnchecked(1), 50);
}

TEST(ArrayCore, ViewsShareTheStorageAndSeeEveryWrite)
{
    // A view is the storage pointer plus a start and a size, and element i of a view is storage
    // element start + i. No elements are copied when slicing, indexing by a range or splitting.
    const Array<Int64> a = Ints({0, 10, 20, 30, 40, 50});
    const Array<Int64> slice = a.slice(1, 4);
    const Array<Int64> ranged = a[HalfOpen(2, 5)];
    const auto [left, right] = a.splitAt(2);
    for (const Array<Int64>* view : {&slice, &ranged, &left, &right}) {
        EXPECT_EQ(view->rawptr, a.rawptr);
    }
    EXPECT_EQ(slice.start, 1);
    EXPECT_EQ(ranged.start, 2);
    EXPECT_EQ(right.start, 2);
    EXPECT_EQ(Elements(left), (std::vector<Int64>{0, 10}));
    EXPECT_EQ(Elements(right), (std::vector<Int64>{20, 30, 40, 50}));

    // Slice index 1 plus start 1 gives storage element 2, which is also element 0 of ranged and of
    // right, as both start at 2. The left part covers elements 0 and 1 and is not affected.
    slice.set(1, -20); // storage index 2
    EXPECT_EQ(a[2], -20);
    EXPECT_EQ(ranged[0], -20);
    EXPECT_EQ(right[0], -20);

    const auto [none, all] = a.splitAt(0);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(all.size(), 6);
    // Splitting an empty array at 0 is allowed and hands back its own storage twice.
    const Array<Int64> empty = Array<Int64>::make();
    const auto [e1, e2] = empty.splitAt(0);
    EXPECT_EQ(e1.rawptr, empty.rawptr);
    EXPECT_EQ(e2.rawptr, empty.rawptr);
    // An empty range in the middle still gives a view of the same storage, unlike clone, which
    // makes new storage even for an empty view.
    const Array<Int64> emptyView = a[HalfOpen(3, 3)];
    EXPECT_EQ(emptyView.rawptr, a.rawptr);
    EXPECT_EQ(emptyView.size(), 0);
}

TEST(ArrayCore, ClonesAndRawCopiesAreIndependent)
{
    const Array<Int64> a = Ints({0, 1, 2, 3, 4, 5});
    const Array<Int64> middle = a.slice(2, 3);
    const Array<Int64> clone = middle.clone();
    RawArray<Int64>* raw = middle.toRawArray();
    EXPECT_NE(clone.rawptr, a.rawptr);
    // The copy is compacted: its storage holds the three viewed elements and begins at 0, although
    // the view began at 2 in a storage of 6.
    EXPECT_EQ(clone.start, 0);
    EXPECT_EQ(clone.rawptr->length, 3);
    EXPECT_EQ(Elements(clone), (std::vector<Int64>{2, 3, 4}));
    ASSERT_EQ(raw->length, 3);
    EXPECT_EQ(std::vector<Int64>(raw->Elements(), raw->Elements() + 3), (std::vector<Int64>{2, 3, 4}));
    // Writes to both copies, at elements that came from storage elements 2 and 3, so sharing with
    // the original would show up in the comparison that follows.
    clone.set(0, 100);
    raw->Elements()[1] = 100;
    EXPECT_EQ(Elements(a), (std::vector<Int64>{0, 1, 2, 3, 4, 5}));

    // A view of the whole storage is no shortcut: toRawArray must still return a different
    // storage.
    RawArray<Int64>* whole = a.toRawArray();
    EXPECT_NE(whole, a.rawptr);
    EXPECT_EQ(whole->length, 6);

    const Array<Int64> emptyClone = a.slice(1, 0).clone();
    EXPECT_NE(emptyClone.rawptr, a.rawptr);
    EXPECT_EQ(emptyClone.rawptr->length, 0);
    EXPECT_EQ(a.slice(1, 0).toRawArray()->length, 0);
}

TEST(ArrayCore, ConstructorsFillNewStorage)
{
    const Array<Int64> sevens = Array<Int64>::make(3, Int64{7});
    EXPECT_EQ(Elements(sevens), (std::vector<Int64>{7, 7, 7}));
    EXPECT_EQ(Array<Int64>::make(0, Int64{7}).size(), 0);
    EXPECT_EQ(Array<Int64>::make().rawptr->length, 0);
    EXPECT_NE(Array<Int64>::make().rawptr, Array<Int64>::make().rawptr) << "new storage each time";

    // Filling with a reference stores the same object in all three elements; the object itself is
    // not duplicated.
    StringBuilder* shared = New<StringBuilder>();
    const Array<StringBuilder*> refs = Array<StringBuilder*>::make(3, shared);
    for (Int64 i = 0; i < 3; ++i) {
        EXPECT_EQ(refs[i], shared);
    }

    // One call per index, ascending, each result stored before the next call.
    static std::vector<Int64> calls;
    // The list is static, so the lambda can use it without a capture. It then outlives the test
    // body and has to be emptied in case the test runs again in the same process.
    calls.clear();
    const Array<Int64> squares = Array<Int64>::make(4, MakeClosure<Int64(Int64)>([](Int64 i) {
                                                        calls.push_back(i);
                                                        return i * i;
                                                    }));
    EXPECT_EQ(calls, (std::vector<Int64>{0, 1, 2, 3}));
    EXPECT_EQ(Elements(squares), (std::vector<Int64>{0, 1, 4, 9}));

    // Indices 0 and 1 succeed and index 2 throws. The exception must leave the constructor with
    // its class unchanged.
    const auto failing = MakeClosure<Int64(Int64)>([](Int64 i) -> Int64 {
        if (i == 2) {
            ThrowArrayIndexOutOfBounds(0, i);
        }
        return i;
    });
    EXPECT_EQ(ThrownBy([&] { (void)Array<Int64>::make(5, failing); }).className, "IndexOutOfBoundsException");
}

TEST(ArrayCore, ANegativeSizeAllocatesNoStorage)
{
    // With a fixed trace every exception of a class costs the same bytes; the failed constructor
    // costs exactly that.
    const QvScriptedFrame frame = {"Tests", "frame", "array_test.cpp", 1};
    QvStandIn_ScriptStackTrace(&frame, 1);
    // Returns the bytes allocated while a call throws. The cost of catching and recording the
    // exception falls inside both measurements, so it cancels out when two results are compared.
    auto bytesOf = [](auto&& call) {
        const int64_t before = QvStandIn_AllocatedBytes();
        EXPECT_EQ(ThrownBy(call).className, "NegativeArraySizeException");
        return QvStandIn_AllocatedBytes() - before;
    };
    const int64_t exceptionOnly = bytesOf([] { ThrowNegativeArraySize(); });
    EXPECT_EQ(bytesOf([] { (void)Array<Int64>::make(-1, Int64{1}); }), exceptionOnly);
    // The empty closure shows that the size is checked before the initializer could be called.
    EXPECT_EQ(bytesOf([] { (void)Array<Int64>::make(-1, Closure<Int64(Int64)>{}); }), exceptionOnly);
    // The scripted trace is shared state that outlasts the test body, so it is taken away again
    // here.
    QvStandIn_ScriptStackTrace(nullptr, 0);
}

// Random copies between views of one storage, both directions, against memmove on a model.
TEST(ArrayCore, OverlappingCopiesWithinOneStorageMatchMemmove)
{
    constexpr Int64 kSize = 96;
    // The fixed seed repeats the same rounds on each run, so a failing round can be reproduced.
    std::mt19937_64 random(31);
    for (int round = 0; round < 2000; ++round) {
        const Array<Int64> a = Array<Int64>::make(kSize,
                                                  Closure<Int64(Int64)>{[](Object*, Int64 i) { return i; }, nullptr});
        std::vector<Int64> model(kSize);
        for (Int64 i = 0; i < kSize; ++i) {
            model[static_cast<size_t>(i)] = i;
        }
        // The length lies in 1 to 96 and both starts in 0 to 96 - n, so neither range leaves the
        // storage. With n = 96 both starts are 0, a copy onto itself.
        const Int64 n = static_cast<Int64>(random() % kSize) + 1;
        const Int64 src = static_cast<Int64>(random() % static_cast<uint64_t>(kSize - n + 1));
        const Int64 dst = static_cast<Int64>(random() % static_cast<uint64_t>(kSize - n + 1));
        std::memmove(model.data() + dst, model.data() + src, static_cast<size_t>(n) * sizeof(Int64));
        if (round % 2 == 0) {
            a.copyTo(a, src, dst, n);
        } else {
            // Odd rounds go through the range assignment, whose source is a slice of the same
            // storage, so this path must handle overlap just as copyTo does.
            a.set(HalfOpen(dst, dst + n), a.slice(src, n));
        }
        ASSERT_EQ(Elements(a), model) << "round " << round << ": " << n << " from " << src << " to " << dst;
    }
}

// Byte copies within one storage at every length 0 to 96 (inline up to 64 bytes, through the
// runtime above) and every shift up to 17 both ways, against memmove; clones at the same lengths.
TEST(ArrayCore, ShortAndLongByteCopiesMatchMemmove)
{
    constexpr Int64 kSize = 140;
    // Leaves unwritten bytes around the target at the extremes: the lowest target starts at 18 -
    // 17 = 1, and the highest ends at 18 + 17 + 96 = 131 of 140.
    constexpr Int64 kBase = 18;
    // Because 37 is odd, the values differ for any two indices less than 256 apart. All 140 bytes
    // are therefore distinct, and a byte taken from the wrong place is noticed.
    const auto pattern = [](Int64 i) { return static_cast<UInt8>(i * 37 + 1); };
    for (Int64 n = 0; n <= 96; ++n) {
        for (Int64 shift = -17; shift <= 17; ++shift) {
            for (const Bool byRange : {false, true}) {
                Array<UInt8> a = Array<UInt8>::make(kSize, UInt8{0});
                std::vector<UInt8> model(kSize);
                for (Int64 i = 0; i < kSize; ++i) {
                    a.set(i, pattern(i));
                    model[static_cast<size_t>(i)] = pattern(i);
                }
                std::memmove(model.data() + kBase + shift, model.data() + kBase, static_cast<size_t>(n));
                if (byRange) {
                    a.set(HalfOpen(kBase + shift, kBase + shift + n), a.slice(kBase, n));
                } else {
                    a.copyTo(a, kBase, kBase + shift, n);
                }
                // Compares the whole array, not just the target, so a copy that writes a byte too
                // many on either side fails as well.
                for (Int64 i = 0; i < kSize; ++i) {
                    ASSERT_EQ(a[i], model[static_cast<size_t>(i)])
                        << n << " bytes shifted by " << shift << (byRange ? " (range)" : " (copyTo)") << " at " << i;
                }
            }
        }
        const Array<UInt8> source = Array<UInt8>::make(kSize, UInt8{0});
        for (Int64 i = 0; i < kSize; ++i) {
            source.set(i, pattern(i));
        }
        // The slice starts at 3, so element i of the clone must be pattern(3 + i); a clone that
        // ignored the view's start would fail at its first byte.
        const Array<UInt8> copy = source.slice(3, n).clone();
        ASSERT_EQ(copy.size(), n);
        for (Int64 i = 0; i < n; ++i) {
            ASSERT_EQ(copy[i], pattern(3 + i)) << "clone of " << n << " bytes at " << i;
        }
    }
}

// Records the pieces in the order they are visited. Offsets and sizes are plain numbers and no
// memory is touched, so totals of several gigabytes cost nothing here.
std::vector<std::pair<Int64, Int64>> PiecesOf(Int64 total, Bool descending)
{
    std::vector<std::pair<Int64, Int64>> pieces;
    ForEachCopyPiece(total, descending, [&](Int64 offset, Int64 bytes) { pieces.emplace_back(offset, bytes); });
    return pieces;
}

TEST(ArrayCore, BulkCopiesGoInPiecesOfAtMost0x7FFFFFF8Bytes)
{
    // The limit is a multiple of 8, and piece offsets are multiples of it, so an 8-byte element is
    // not split between two pieces. A total of 0 still gives one piece, of 0 bytes.
    constexpr Int64 P = 0x7FFFFFF8;
    using Pieces = std::vector<std::pair<Int64, Int64>>;
    const struct {
        Int64 total;
        Pieces ascending;
    } cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 1}}},
        {P, {{0, P}}},
        {P + 1, {{0, P}, {P, 1}}},
        {2 * P, {{0, P}, {P, P}}},
        {2 * P + 1, {{0, P}, {P, P}, {2 * P, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PiecesOf(c.total, false), c.ascending) << c.total;
        // Descending order visits the same pieces backwards and does not cut them anew from the
        // end: for P + 1 it is the single byte at P first, then the P bytes at 0.
        Pieces reversed(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(PiecesOf(c.total, true), reversed) << c.total;
    }
}

// Whether a copy of `total` bytes to src + shift, done piece by piece in the given order (each
// piece a memmove), reads only bytes that no earlier piece has overwritten.
bool PieceOrderKeepsTheSource(Int64 total, Int64 shift, Bool descending)
{
    std::vector<std::pair<Int64, Int64>> written;
    bool intact = true;
    ForEachCopyPiece(total, descending, [&](Int64 offset, Int64 bytes) {
        // Both intervals are half-open, so a piece is clear of an earlier write if it ends at or
        // before lo or starts at or after hi.
        for (const auto& [lo, hi] : written) {
            intact = intact && (offset + bytes <= lo || hi <= offset);
        }
        // The write is recorded after the check, since a piece may overlap its own target: memmove
        // copes with that.
        written.emplace_back(offset + shift, offset + shift + bytes);
    });
    return intact;
}

TEST(ArrayCore, OverlappingRunsLongerThanAPieceCopyInTheSafeOrder)
{
    constexpr Int64 P = 0x7FFFFFF8;
    int orderMattered = 0;
    for (Int64 total : {P + 1, 2 * P, 2 * P + 1, 3 * P - 7}) {
        // The distances run from one byte to beyond a whole piece. Where the distance exceeds the
        // total, as with P + 3 against P + 1, the runs do not overlap and either order works.
        for (Int64 distance : {Int64{1}, Int64{8}, P - 1, P, P + 3, total - 1}) {
            // CopyDescending is given addresses and no length, so a few bytes are enough to ask
            // for the direction. Starting at 4 keeps both neighbours of src inside the buffer.
            std::vector<char> storage(16);
            const char* src = storage.data() + 4;
            // A copy to a higher address goes last piece first, one to a lower address first piece first.
            const Bool up = CopyDescending(storage.data(), src + 1, storage.data(), src);
            const Bool down = CopyDescending(storage.data(), src - 1, storage.data(), src);
            EXPECT_TRUE(up);
            EXPECT_FALSE(down);
            EXPECT_TRUE(PieceOrderKeepsTheSource(total, distance, up)) << total << " up by " << distance;
            EXPECT_TRUE(PieceOrderKeepsTheSource(total, -distance, down)) << total << " down by " << distance;
            // Counts the upward copies that the opposite order would spoil. For P + 1 bytes moved
            // up by 1, going first piece first writes 1 to P + 1, and the last piece then reads
            // byte P after it was overwritten.
            orderMattered += !PieceOrderKeepsTheSource(total, distance, !up);
        }
    }
    EXPECT_GT(orderMattered, 0) << "the model tells the orders apart";
    std::vector<char> a(4), b(4);
    // The target address is above the source here too, but the two storages passed in differ, and
    // that alone decides for ascending.
    EXPECT_FALSE(CopyDescending(a.data(), a.data() + 1, b.data(), a.data())) << "other storage: ascending";
}

#if defined(QV_ASAN_BUILD)
TEST(ArrayCoreDeathTest, TheAsanBuildRefusesAViewOutsideItsStorage)
{
    const Array<Int64> a = Ints({1, 2, 3});
    // Start 2 plus length 2 reaches 4 in a storage of 3. The build ends the process instead of
    // throwing, hence a death test and not the exception table.
    EXPECT_DEATH((void)Array<Int64>::make(a.rawptr, 2, 2), "outside storage of length 3");
    EXPECT_DEATH((void)Array<Int64>::make(a.rawptr, -1, 1), "outside storage");
}
#endif

} // namespace
