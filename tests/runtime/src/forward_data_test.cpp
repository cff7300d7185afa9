// Forward data: the sizes and layout of the two spaces, and the unbinding of live-info records
// from the heap's own region infos.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/src/forward_data.h"
#include "runtime/src/object_alloc.h"
#include "tests/runtime/src/fake_heap.h"

namespace VorneRuntime {
namespace {

using Testing::FakeHeap;
using Testing::ScopedHeap;
using UnitInfo = RegionInfo::UnitInfo;

// Checks how the forward data is sized and laid out for a given heap maximum, then how a space
// lets go of the regions its records are bound to. The layout tests swap in a fake heap that only
// supplies the maximum. The unbinding tests use the fake heap just to map the spaces, then bind
// records by hand to regions of the real heap. The manager is one shared object, so initializing
// it again replaces the layout that later code sees.
TEST(ForwardData, SpacesHold368BytesPerHeapPageInWholePages)
{
    EXPECT_EQ(ForwardDataManager::SpaceSize(0), 0u);
    EXPECT_EQ(ForwardDataManager::SpaceSize(1), 4096u);
    EXPECT_EQ(ForwardDataManager::SpaceSize(4096), 4096u);
    EXPECT_EQ(ForwardDataManager::SpaceSize(12 * 4096), 8192u);        // 4416 bytes: two pages
    EXPECT_EQ(ForwardDataManager::SpaceSize(64u << 20), 16384u * 368); // already whole pages
    // The operand is 64 bits wide because 4 << 30 does not fit an int. 4 GiB is 2^20 pages.
    EXPECT_EQ(ForwardDataManager::SpaceSize(uint64_t{4} << 30), uint64_t{368} << 20);
}

TEST(ForwardData, InitializeMapsTwoEqualSpacesForTheHeapsMaximum)
{
    // The second case is one byte over ten pages: it counts as 11, needs 11 * 368 = 4048 bytes and
    // so fits one page.
    const struct {
        size_t heapSize;
        uint64_t pages;
        uint64_t spaceSize;
    } cases[] = {{4096, 1, 4096}, {10 * 4096 + 1, 11, 4096}, {size_t{64} << 20, 16384, 16384u * 368}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heapSize);
        FakeHeap heap(c.heapSize);
        // Declared after heap, so the previous heap is back in place before the fake one is
        // destroyed.
        ScopedHeap scope(heap);
        ForwardDataManager& manager = ForwardDataManager::GetForwardDataManager();
        manager.InitializeForwardData();
        EXPECT_EQ(manager.pageCount, c.pages);
        EXPECT_EQ(manager.mapSize, 2 * c.spaceSize);
        ASSERT_NE(manager.mapStart, 0u);
        for (size_t i = 0; i < 2; ++i) {
            const ForwardDataManager::ForwardDataSpace& space = manager.spaces[i];
            EXPECT_EQ(space.base, manager.mapStart + i * c.spaceSize);
            EXPECT_EQ(space.size, c.spaceSize);
            EXPECT_EQ(space.recordStart, space.base);
            EXPECT_EQ(space.recordCursor.load(), space.base);
            // Records come first, 32 bytes for each heap page, and data follows: with 11 pages it
            // starts at base + 352.
            EXPECT_EQ(space.dataStart, space.base + c.pages * 32);
            EXPECT_EQ(space.dataCursor.load(), space.dataStart);
        }
        // Read-write, zero-filled from end to end.
        auto* last = reinterpret_cast<unsigned char*>(manager.mapStart + manager.mapSize - 1);
        // Reaching the last byte shows that the mapping covers both spaces in full.
        EXPECT_EQ(*last, 0);
        *last = 1;
    }
}

// Three regions of the real heap (each a large object of two units), bound to records of
// space 0 as each case needs; restored afterwards.
class UnbindTest : public testing::Test {
protected:
    void SetUp() override
    {
        {
            // 1 MiB is 256 pages, which leaves room for far more than the three records used. The
            // inner block ends before NewObject, so the objects come from the real heap.
            FakeHeap small(size_t{1} << 20);
            ScopedHeap scope(small);
            ForwardDataManager::GetForwardDataManager().InitializeForwardData();
        }
        static TypeInfo type = {.name = "test:Large", .kind = TypeKind::Class, .size = 8};
        for (UnitInfo*& region : regions) {
            // 64 bytes more than a unit, so the object spills into a second unit and gets a large
            // region of its own.
            MObject* object = MObject::NewObject(&type, RegionInfo::UNIT_SIZE + 64);
            ASSERT_NE(object, nullptr);
            region = UnitInfo::GetUnitInfo(UnitInfo::GetUnitIndexOf(reinterpret_cast<uintptr_t>(object)));
            ASSERT_EQ(region->GetKind(), RegionInfo::LARGE_HEAD_UNIT);
        }
    }
    void TearDown() override
    {
        for (UnitInfo* region : regions) {
            // One test changes the kind, and the links point into records that the next SetUp maps
            // anew, so neither may stay behind.
            region->SetKind(RegionInfo::LARGE_HEAD_UNIT);
            region->liveInfo = nullptr;
            region->liveCompanion = 0;
        }
    }

    ForwardDataManager::ForwardDataSpace& Space(size_t i)
    {
        return ForwardDataManager::GetForwardDataManager().spaces[i];
    }
    LiveInfo* Record(size_t space, size_t index)
    {
        return reinterpret_cast<LiveInfo*>(Space(space).recordStart + index * sizeof(LiveInfo));
    }
    // Places the cursor just after the given number of records: Use(2) puts indexes 0 and 1 in
    // use.
    void Use(size_t records) { Space(0).recordCursor.store(Space(0).recordStart + records * sizeof(LiveInfo)); }

    UnitInfo* regions[3] = {};
};

TEST_F(UnbindTest, RegionsBoundToTheirRecordsAreDetached)
{
    for (size_t i = 0; i < 3; ++i) {
        // Binding goes both ways: the record names its region and the region names its record.
        Record(0, i)->bindedRegion = regions[i];
        regions[i]->liveInfo = Record(0, i);
        regions[i]->liveCompanion = 7 + static_cast<uint32_t>(i);
    }
    regions[1]->liveInfo = Record(1, 0); // bound again elsewhere since: a foreign record
    regions[2]->SetKind(RegionInfo::LIVE_INFO_KEPT);
    Use(3);
    Space(0).UnbindPreviousLiveInfo();

    // Only region 0 still points back at its record and has an ordinary kind, so only its link and
    // its companion, 7, are cleared.
    EXPECT_EQ(regions[0]->liveInfo, nullptr);
    EXPECT_EQ(regions[0]->liveCompanion, 0u);
    EXPECT_EQ(regions[1]->liveInfo, Record(1, 0));
    EXPECT_EQ(regions[1]->liveCompanion, 8u);
    EXPECT_EQ(regions[2]->liveInfo, Record(0, 2));
    EXPECT_EQ(regions[2]->liveCompanion, 9u);
    // The records themselves are left as they were.
    EXPECT_EQ(Record(0, 0)->bindedRegion, regions[0]);
}

TEST_F(UnbindTest, OnlyRecordsBelowTheCursorAreRead)
{
    Record(0, 0)->bindedRegion = regions[0];
    regions[0]->liveInfo = Record(0, 0);
    // A null region in a record that is read ends the process, as the next test shows, so getting
    // past the call proves it was not read.
    Record(0, 1)->bindedRegion = nullptr; // beyond the cursor: not read
    Use(1);
    Space(0).UnbindPreviousLiveInfo();
    EXPECT_EQ(regions[0]->liveInfo, nullptr);
    Use(0);
    Space(0).UnbindPreviousLiveInfo(); // no records: nothing happens
}

TEST_F(UnbindTest, ARecordBoundToNoRegionIsFatal)
{
    Record(0, 0)->bindedRegion = regions[0];
    Record(0, 1)->bindedRegion = nullptr;
    // Brings the null record at index 1 below the cursor, behind a valid one.
    Use(2);
    // The call runs in a child process, so the abort leaves this process and its regions as they
    // were.
    EXPECT_DEATH(Space(0).UnbindPreviousLiveInfo(), "^Check failed: bindedRegion != nullptr\n");
}

} // namespace
} // namespace VorneRuntime
