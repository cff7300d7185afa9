// ForwardDataManager: the "forward_data" mapping the collector uses while it moves objects: two
// equal spaces, each with a 32-byte live-info record per heap page followed by a data area.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/runtime/region_info.h"

namespace VorneRuntime {

// A live-info record; the rest of its 32 bytes is the collector's.
struct LiveInfo {
    RegionInfo::UnitInfo* bindedRegion; // the region the record is bound to
    uint8_t collectorWords[32 - sizeof(void*)];
};
static_assert(sizeof(LiveInfo) == 32);

class ForwardDataManager {
public:
    static constexpr size_t LIVE_INFO_SIZE = sizeof(LiveInfo);

    class ForwardDataSpace {
    public:
        // Detaches every record in use from its region (regions of kind 14 keep theirs).
        void UnbindPreviousLiveInfo();

        uintptr_t recordStart = 0;
        std::atomic<uintptr_t> recordCursor{0}; // end of the records in use
        uintptr_t dataStart = 0;                // recordStart + pageCount * 32
        std::atomic<uintptr_t> dataCursor{0};   // end of the data in use
        uintptr_t base = 0;
        uint64_t size = 0;
    };

    static ForwardDataManager& GetForwardDataManager();

    // Maps both spaces for the heap's maximum capacity. A second call replaces the mapping.
    void InitializeForwardData();

    // Bytes of one space for a heap of heapSize bytes: per heap page 3 * page / 64 + 176 bytes
    // (368 for 4 KiB pages), rounded up to whole pages.
    static uint64_t SpaceSize(uint64_t heapSize);

    ForwardDataSpace spaces[2];
    uint64_t pageCount = 0;
    uintptr_t mapStart = 0;
    uint64_t mapSize = 0;
};

static_assert(offsetof(ForwardDataManager, pageCount) == 2 * sizeof(ForwardDataManager::ForwardDataSpace));

} // namespace VorneRuntime
