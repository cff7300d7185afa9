// The unit heap: units laid out as RegionInfo describes, bump allocation in a unit of the
// calling thread, large objects over a head unit and subordinate units, failure injection, the
// figures it reports, and units of ended threads taken up again.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/page_size.h"
#include "platform/runtime/unit_heap.h"

namespace VorneRuntime {
namespace {

using UnitInfo = RegionInfo::UnitInfo;
constexpr size_t UNIT_SIZE = RegionInfo::UNIT_SIZE;

// The tests share this one heap and do not reset it between them, so size and capacity checks
// compare against figures read beforehand, not fixed totals.
UnitHeap& TheHeap()
{
    return UnitHeap::Process();
}

size_t UnitOf(uintptr_t address)
{
    return UnitInfo::GetUnitIndexOf(address);
}

bool AllZero(uintptr_t block, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Runs f on a thread of its own, which starts without a unit.
template <typename F>
void OnNewThread(F f)
{
    // The join comes before the return, so a lambda passed in may capture the caller's locals by
    // reference, and its results can be read without a lock afterwards.
    std::thread thread(f);
    thread.join();
}

TEST(UnitHeap, UnitsAndTheirInfosLieAsRegionInfoDescribes)
{
    // The allocation comes before the reads of the start address and unit count, so that the heap
    // has its memory when they are taken.
    const uintptr_t block = TheHeap().Allocate(32, AllocType::MOVEABLE_OBJECT);
    ASSERT_NE(block, 0u);
    const uintptr_t start = UnitInfo::heapStartAddress;
    EXPECT_EQ(start % VRT_PAGE_SIZE, 0u);
    EXPECT_EQ(UnitInfo::totalUnitCount, HeapParam::DEFAULT_MAX_CAPACITY / UNIT_SIZE);
    EXPECT_EQ(TheHeap().GetMaxCapacity(), UnitInfo::totalUnitCount * UNIT_SIZE);
    // Indices 0, 1 and the last one show that infos grow down from the heap start while units grow
    // up: info 0 lies at start - 88, info 1 at start - 176, unit 1 at start + UNIT_SIZE.
    for (size_t i : {size_t{0}, size_t{1}, UnitInfo::totalUnitCount - 1}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(UnitInfo::GetUnitInfo(i)), start - (i + 1) * 88);
        EXPECT_EQ(UnitInfo::GetUnitIndex(UnitInfo::GetUnitInfo(i)), i);
        EXPECT_EQ(UnitInfo::GetUnitAddress(i), start + i * UNIT_SIZE);
    }
    ASSERT_GE(block, start);
    EXPECT_EQ(UnitInfo::GetUnitInfo(UnitOf(block))->GetKind(), RegionInfo::THREAD_UNIT);
    EXPECT_TRUE(TheHeap().IsInUsedUnits(block));
    // The used range is half-open: one byte before the first unit is outside, and so is the first
    // byte past the last unit.
    EXPECT_FALSE(TheHeap().IsInUsedUnits(start - 1));
    EXPECT_FALSE(TheHeap().IsInUsedUnits(start + UnitInfo::totalUnitCount * UNIT_SIZE));
    // A later Init changes nothing.
    TheHeap().Init(HeapParam{UNIT_SIZE});
    EXPECT_EQ(TheHeap().GetMaxCapacity(), UnitInfo::totalUnitCount * UNIT_SIZE);
    EXPECT_EQ(TheHeap().GetNewMutatorStateByte(), GC_PHASE_IDLE);
}

TEST(UnitHeap, AThreadBumpsThroughItsUnitInSixteenByteSteps)
{
    // On its own thread no other test code allocates between these calls, so the distances between
    // blocks are exact. The first may still lie inside a unit that an ended thread left behind.
    OnNewThread([] {
        const size_t before = TheHeap().GetAllocatedSize();
        const uintptr_t a = TheHeap().Allocate(32, AllocType::MOVEABLE_OBJECT);
        const uintptr_t b = TheHeap().Allocate(40, AllocType::PINNED_OBJECT);
        const uintptr_t c = TheHeap().Allocate(1, AllocType::MOVEABLE_OBJECT);
        const uintptr_t d = TheHeap().Allocate(0, AllocType::MOVEABLE_OBJECT);
        const uintptr_t e = TheHeap().Allocate(8, AllocType::MOVEABLE_OBJECT);
        EXPECT_EQ(a % 16, 0u);
        EXPECT_EQ(b, a + 32);
        // b asked for 40 bytes, which round up to 48, so c starts 48 bytes further on.
        EXPECT_EQ(c, b + 48);
        EXPECT_EQ(d, c + 16);
        EXPECT_EQ(e, d + 16); // a block of 0 bytes still takes 16
        // The figure counts rounded sizes: 32 + 48 + 16 + 16 + 16 = 128, although just 81 bytes
        // were asked for.
        EXPECT_EQ(TheHeap().GetAllocatedSize(), before + 128);
        EXPECT_TRUE(AllZero(a, 128));
    });
}

TEST(UnitHeap, BlocksAreZeroFilledUpToAFullUnit)
{
    OnNewThread([] {
        std::vector<uintptr_t> blocks;
        // The order forces changes of unit: a whole unit cannot fit behind the first two blocks,
        // 4096 bytes cannot fit behind a full unit, and UNIT_SIZE - 16 cannot fit behind those
        // 4096 bytes.
        for (size_t size : {size_t{16}, UNIT_SIZE / 2, UNIT_SIZE, size_t{4096}, UNIT_SIZE - 16}) {
            const uintptr_t block = TheHeap().Allocate(size, AllocType::MOVEABLE_OBJECT);
            ASSERT_NE(block, 0u);
            EXPECT_TRUE(AllZero(block, size)) << size;
            // Dirtying the block makes a later one that overlaps it fail its zero check.
            std::memset(reinterpret_cast<void*>(block), 0xAB, size);
            // A block fits its unit.
            EXPECT_EQ(UnitOf(block), UnitOf(block + size - 1)) << size;
            blocks.push_back(block);
        }
        // A block of a whole unit starts a fresh one.
        EXPECT_EQ(blocks[2], UnitInfo::GetUnitAddress(UnitOf(blocks[2])));
    });
}

TEST(UnitHeap, ThreadsHoldingUnitsAtOnceUseDifferentUnits)
{
    // The first thread must stay alive while the second allocates. Had it ended, its unit could be
    // taken up again and both blocks would lie in the same one.
    uintptr_t blocks[2] = {};
    std::thread other;
    {
        std::mutex mutex;
        std::condition_variable cv;
        int stage = 0;
        other = std::thread([&] {
            // Written without the lock, which is fine because the test reads it after joining this
            // thread.
            blocks[1] = TheHeap().Allocate(64, AllocType::MOVEABLE_OBJECT);
            std::unique_lock<std::mutex> lock(mutex);
            stage = 1;
            cv.notify_all();
            cv.wait(lock, [&] { return stage == 2; });
        });
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return stage == 1; });
        // The mutex is held here, but the new thread does not use it, so there is no deadlock.
        // Stage also stays 1, which keeps the other thread waiting with its unit.
        OnNewThread([&] { blocks[0] = TheHeap().Allocate(64, AllocType::MOVEABLE_OBJECT); });
        stage = 2;
        cv.notify_all();
        // The other thread still reads stage, mutex and cv: it ends before they do.
        lock.unlock();
        // Joining with the mutex still locked would hang, since the other thread's wait has to
        // take it again before it can return.
        other.join();
    }
    ASSERT_NE(blocks[0], 0u);
    ASSERT_NE(blocks[1], 0u);
    EXPECT_NE(UnitOf(blocks[0]), UnitOf(blocks[1]));
}

TEST(UnitHeap, ALargeObjectTakesAHeadUnitAndSubordinateUnits)
{
    const size_t capacityBefore = TheHeap().GetCurrentCapacity();
    const size_t allocatedBefore = TheHeap().GetAllocatedSize();
    // Two full units and 100 bytes more need a third unit, so the region is one head followed by
    // two subordinates.
    const size_t size = 2 * UNIT_SIZE + 100;
    const uintptr_t block = TheHeap().Allocate(size, AllocType::MOVEABLE_OBJECT);
    ASSERT_NE(block, 0u);
    const size_t head = UnitOf(block);
    EXPECT_EQ(block, UnitInfo::GetUnitAddress(head));
    const UnitInfo* headInfo = UnitInfo::GetUnitInfo(head);
    EXPECT_EQ(headInfo->GetKind(), RegionInfo::LARGE_HEAD_UNIT);
    EXPECT_EQ(headInfo->regionUnitCount, 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(UnitInfo::GetUnitInfo(head + i)->GetKind(), RegionInfo::SUBORDINATE_UNIT);
        EXPECT_EQ(UnitInfo::GetUnitInfo(head + i)->headUnit, headInfo);
    }
    EXPECT_TRUE(AllZero(block, size));
    // The last byte lies in the third unit; writing it shows that the memory is usable to the end.
    reinterpret_cast<char*>(block)[size - 1] = 1;
    EXPECT_EQ(TheHeap().GetCurrentCapacity(), capacityBefore + 3 * UNIT_SIZE);
    // Capacity grows by whole units, but the allocated size grows by the request rounded to 16
    // bytes: the odd 100 bytes count as 112.
    EXPECT_EQ(TheHeap().GetAllocatedSize(), allocatedBefore + ((size + 15) & ~size_t{15}));
}

TEST(UnitHeap, InjectedFailuresComeFirst)
{
    // The two failures are used up by calls, whatever their size: a small request takes the first,
    // a large one the second, and the third call succeeds.
    TheHeap().FailNext(2);
    EXPECT_EQ(TheHeap().Allocate(16, AllocType::MOVEABLE_OBJECT), 0u);
    EXPECT_EQ(TheHeap().Allocate(3 * UNIT_SIZE, AllocType::MOVEABLE_OBJECT), 0u);
    EXPECT_NE(TheHeap().Allocate(16, AllocType::MOVEABLE_OBJECT), 0u);
    // Sizes no memory can hold.
    EXPECT_EQ(TheHeap().Allocate(SIZE_MAX, AllocType::MOVEABLE_OBJECT), 0u);
    // Adding 15 to SIZE_MAX wraps to 14, which would round to 0. This size survives that step as
    // SIZE_MAX - 15, but would wrap when rounded up to whole units by addition.
    EXPECT_EQ(TheHeap().Allocate(SIZE_MAX - 20, AllocType::MOVEABLE_OBJECT), 0u);
}

TEST(UnitHeap, AnEndedThreadsUnitIsTakenUpWhereItStopped)
{
    uintptr_t first = 0;
    // The thread has ended when this returns, so its unit is free to be taken up by the next
    // thread, which continues 48 bytes in.
    OnNewThread([&] { first = TheHeap().Allocate(48, AllocType::MOVEABLE_OBJECT); });
    uintptr_t next = 0;
    OnNewThread([&] { next = TheHeap().Allocate(32, AllocType::MOVEABLE_OBJECT); });
    EXPECT_EQ(next, first + 48);
}

TEST(UnitHeapDeathTest, AnExhaustedHeapAnswersZero)
{
    // The statement runs in a child process, so filling the heap leaves the other tests' heap
    // alone, and the exit code carries the verdict: 0 if all four conditions hold. Requests shrink
    // from 64 units to two to one, because a refused size can still leave smaller gaps; once two
    // units are refused, free units can remain only singly, and the last loop uses those up.
    EXPECT_EXIT(
        {
            UnitHeap& heap = TheHeap();
            const uintptr_t kept = heap.Allocate(16, AllocType::MOVEABLE_OBJECT); // the thread's unit
            while (heap.Allocate(64 * UNIT_SIZE, AllocType::MOVEABLE_OBJECT) != 0) {
            }
            while (heap.Allocate(UNIT_SIZE + 16, AllocType::MOVEABLE_OBJECT) != 0) { // two units each
            }
            const bool largeRefused = heap.Allocate(UNIT_SIZE + 16, AllocType::MOVEABLE_OBJECT) == 0;
            // Refusals leave the thread's unit in place: it still serves.
            const bool ownUnitServes = heap.Allocate(16, AllocType::MOVEABLE_OBJECT) == kept + 16;
            while (heap.Allocate(UNIT_SIZE, AllocType::MOVEABLE_OBJECT) != 0) { // a last free unit
            }
            const bool full = heap.GetCurrentCapacity() == heap.GetMaxCapacity();
            std::exit(kept != 0 && largeRefused && ownUnitServes && full ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace VorneRuntime
