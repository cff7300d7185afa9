// RouteInfo: where the bytes of an object lie when a copy of it continues in a second region:
// the first region1Size bytes at toRegion1Addr, the rest from the start of the head unit of
// unit toRegion2Idx.
#pragma once

#include <cstdint>

namespace VorneRuntime {

struct RouteInfo {
    static constexpr uint32_t INVALID_VALUE = 0xFFFFFFFF;

    uint64_t toRegion1Addr;
    uint32_t region1Size;
    uint32_t toRegion2Idx; // INVALID_VALUE when the object does not continue

    // The address of byte offset of the routed object. A bad second region is fatal.
    uintptr_t GetRoute(uint64_t offset) const;
};
static_assert(sizeof(RouteInfo) == 16);

} // namespace VorneRuntime
