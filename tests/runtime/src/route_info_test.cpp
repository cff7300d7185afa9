// RouteInfo over the heap's own units: an object copied across two regions reads back at every
// offset, the boundary between the regions, subordinate units routed to their head, and the
// check line of each bad second region.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "runtime/src/object_alloc.h"
#include "runtime/src/route_info.h"
#include "platform/runtime/region_info.h"

namespace VorneRuntime {
namespace {

using UnitInfo = RegionInfo::UnitInfo;

TypeInfo g_bytes = {.name = "test:Bytes", .kind = TypeKind::Class, .size = 8};

// A large object of the real heap: a head unit and one subordinate unit.
uintptr_t NewTwoUnitRegion()
{
    MObject* object = MObject::NewObject(&g_bytes, RegionInfo::UNIT_SIZE + 16);
    EXPECT_NE(object, nullptr);
    return reinterpret_cast<uintptr_t>(object);
}

uint32_t UnitOf(uintptr_t address)
{
    return static_cast<uint32_t>(UnitInfo::GetUnitIndexOf(address));
}

TEST(RouteInfo, AnObjectSplitAcrossTwoRegionsReadsBackAtEveryOffset)
{
    // The object to copy: 1000 bytes of a pattern, made through the heap.
    MObject* source = MObject::NewObject(&g_bytes, 1000);
    ASSERT_NE(source, nullptr);
    auto* bytes = reinterpret_cast<unsigned char*>(source);
    for (size_t i = sizeof(void*); i < 1000; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    const uintptr_t first = NewTwoUnitRegion();
    const uintptr_t second = NewTwoUnitRegion();
    ASSERT_EQ(UnitInfo::GetUnitInfo(UnitOf(second) + 1)->GetKind(), RegionInfo::SUBORDINATE_UNIT);

    // The copy starts 300 bytes before the end of the first region and continues at the head
    // of the second, named by its subordinate unit.
    const uint32_t region1Size = 300;
    const uintptr_t region1 = first + 2 * RegionInfo::UNIT_SIZE - region1Size;
    std::memcpy(reinterpret_cast<void*>(region1), bytes, region1Size);
    std::memcpy(reinterpret_cast<void*>(second), bytes + region1Size, 1000 - region1Size);
    const RouteInfo route = {region1, region1Size, UnitOf(second) + 1};
    for (uint64_t offset = 0; offset < 1000; ++offset) {
        ASSERT_EQ(*reinterpret_cast<const unsigned char*>(route.GetRoute(offset)), bytes[offset]) << offset;
    }
}

TEST(RouteInfo, TheBoundaryAndTheHeadUnit)
{
    const uintptr_t first = NewTwoUnitRegion();
    const uintptr_t second = NewTwoUnitRegion();
    for (uint32_t unit : {UnitOf(second), UnitOf(second) + 1}) {
        SCOPED_TRACE(unit);
        const RouteInfo route = {first + 64, 100, unit};
        EXPECT_EQ(route.GetRoute(0), first + 64);
        EXPECT_EQ(route.GetRoute(99), first + 64 + 99);
        EXPECT_EQ(route.GetRoute(100), second);
        EXPECT_EQ(route.GetRoute(101), second + 1);
    }
    // Without a second region, the first covers what it holds.
    const RouteInfo single = {first, 100, RouteInfo::INVALID_VALUE};
    EXPECT_EQ(single.GetRoute(99), first + 99);
}

TEST(RouteInfoDeathTest, EveryBadSecondRegionHasItsCheckLine)
{
    const uintptr_t region = NewTwoUnitRegion();
    const uint32_t subordinate = UnitOf(region) + 1;
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* line;
    };
    const Case cases[] = {
        {"no second region",
         [] {
             RouteInfo{0, 10, RouteInfo::INVALID_VALUE}.GetRoute(10);
         },
         "toRegion2Idx != INVALID_VALUE"},
        {"past the last unit",
         [] {
             RouteInfo{0, 10, static_cast<uint32_t>(UnitInfo::totalUnitCount)}.GetRoute(10);
         },
         "idx < totalUnitCount"},
        {"a head pointer into the heap",
         [subordinate] {
             UnitInfo::GetUnitInfo(subordinate)->headUnit = reinterpret_cast<UnitInfo*>(UnitInfo::heapStartAddress);
             RouteInfo{0, 10, subordinate}.GetRoute(10);
         },
         "ptr < UnitInfo::heapStartAddress"},
        {"a head pointer below every unit info",
         [subordinate] {
             UnitInfo::GetUnitInfo(subordinate)->headUnit = UnitInfo::GetUnitInfo(UnitInfo::totalUnitCount + 3);
             RouteInfo{0, 10, subordinate}.GetRoute(10);
         },
         "idx < UnitInfo::totalUnitCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.action(), std::string("^Check failed: ") + c.line + "\n");
    }
}

} // namespace
} // namespace VorneRuntime
