// RouteInfo::GetRoute: the first region directly, the second through its head unit's info.
#include "runtime/src/route_info.h"

#include <cstddef>

#include "platform/runtime/check.h"
#include "platform/runtime/region_info.h"

namespace VorneRuntime {

// Offsets below region1Size are added to toRegion1Addr; the others are measured from the unit
// found through toRegion2Idx and its head.
uintptr_t RouteInfo::GetRoute(uint64_t offset) const
{
    using UnitInfo = RegionInfo::UnitInfo;
    if (offset < region1Size) {
        return static_cast<uintptr_t>(toRegion1Addr + offset);
    }
    VRT_CHECK(toRegion2Idx != INVALID_VALUE);
    const size_t totalUnitCount = UnitInfo::totalUnitCount;
    size_t idx = toRegion2Idx;
    VRT_CHECK(idx < totalUnitCount);
    const UnitInfo* info = UnitInfo::GetUnitInfo(idx);
    if (info->GetKind() == RegionInfo::SUBORDINATE_UNIT) {
        info = info->headUnit;
    }
    const uintptr_t ptr = reinterpret_cast<uintptr_t>(info);
    // headUnit was read from memory, so the pointer is range-checked before an index is computed
    // from it.
    VRT_CHECK(ptr < UnitInfo::heapStartAddress);
    idx = UnitInfo::GetUnitIndex(info);
    VRT_CHECK(idx < UnitInfo::totalUnitCount);
    // With region1Size 4096, offset 4096 maps to the unit's first byte and offset 5000 to byte
    // 904.
    return UnitInfo::GetUnitAddress(idx) + static_cast<uintptr_t>(offset - region1Size);
}

} // namespace VorneRuntime
