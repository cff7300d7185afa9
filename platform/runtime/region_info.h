// Heap units as the runtime core sees them: the heap is an array of UNIT_SIZE-byte units from
// UnitInfo::heapStartAddress; unit i's 88-byte info lies at heapStartAddress - (i + 1) * 88,
// below the heap. A region is one unit, or a head unit followed by subordinate units (kind 3)
// whose infos point to the head's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/image_word.h"

namespace VorneRuntime {

class RegionInfo {
public:
    static constexpr size_t UNIT_SIZE = size_t{256} * 1024;

    // The kind: the low four bits of a unit info's kind word.
    enum UnitKind : uint8_t {
        FREE_UNIT = 0,        // not handed out yet
        THREAD_UNIT = 1,      // small objects, bump-allocated by one thread at a time
        LARGE_HEAD_UNIT = 2,  // the first unit of a large object's region
        SUBORDINATE_UNIT = 3, // a further unit of a region; headUnit is the region's first
        LIVE_INFO_KEPT = 14,  // a region whose live info stays bound (the stand-in makes none)
    };

    struct UnitInfo {
        static uintptr_t heapStartAddress;
        static size_t totalUnitCount;

        uint16_t kindWord; // low four bits: UnitKind
        uint16_t reserved0;
        uint32_t liveCompanion; // kept with liveInfo, cleared with it
        UnitInfo* headUnit;     // SUBORDINATE_UNIT: the region's head unit
#if QV_IMAGE_32BIT
        uint32_t pad0;
#endif
        void* liveInfo; // the forward-data record bound to the region, or null
#if QV_IMAGE_32BIT
        uint32_t pad1;
#endif
        uint64_t regionUnitCount; // head and thread units: units in the region
        uint64_t allocatedBytes;  // bytes handed out in the region (a thread unit: once retired)
        uint64_t reserved[6];

        uint8_t GetKind() const
        {
            return static_cast<uint8_t>(kindWord & 0xFu);
        }
        void SetKind(uint8_t kind)
        {
            kindWord = static_cast<uint16_t>((kindWord & ~0xFu) | (kind & 0xFu));
        }

        static UnitInfo* GetUnitInfo(size_t index)
        {
            return reinterpret_cast<UnitInfo*>(heapStartAddress - (index + 1) * sizeof(UnitInfo));
        }
        static size_t GetUnitIndex(const UnitInfo* info)
        {
            return (heapStartAddress - reinterpret_cast<uintptr_t>(info)) / sizeof(UnitInfo) - 1;
        }
        static uintptr_t GetUnitAddress(size_t index)
        {
            return heapStartAddress + index * UNIT_SIZE;
        }
        // The unit that holds address (which must lie in the heap).
        static size_t GetUnitIndexOf(uintptr_t address)
        {
            return (address - heapStartAddress) / UNIT_SIZE;
        }
    };
};

static_assert(sizeof(RegionInfo::UnitInfo) == 88);
static_assert(offsetof(RegionInfo::UnitInfo, headUnit) == 8);
static_assert(offsetof(RegionInfo::UnitInfo, liveInfo) == 16);

} // namespace VorneRuntime
