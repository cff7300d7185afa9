// The forward-data mapping and the unbinding of live-info records.
#include "runtime/src/forward_data.h"

#include <sys/mman.h>

#include "platform/runtime/check.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/page_size.h"
#include "runtime/src/mem_map.h"

namespace VorneRuntime {

// Sizes and maps the two spaces as one block and later cuts the links between regions and their
// records. InitializeForwardData gets the size from SpaceSize, then sets each space's cursors to
// its start positions. UnbindPreviousLiveInfo walks the records from recordStart up to
// recordCursor, so it visits nothing in a fresh space.
ForwardDataManager& ForwardDataManager::GetForwardDataManager()
{
    static ForwardDataManager manager;
    return manager;
}

// With 4096-byte pages, a 10000-byte heap counts as 3 pages and needs 3 * 368 = 1104 bytes, which
// rounds up to 4096.
uint64_t ForwardDataManager::SpaceSize(uint64_t heapSize)
{
    const uint64_t page = VRT_PAGE_SIZE;
    const uint64_t pages = (heapSize + page - 1) / page;
    const uint64_t bytes = pages * (3 * page / 64 + 176);
    return (bytes + page - 1) / page * page;
}

void ForwardDataManager::InitializeForwardData()
{
    const uint64_t heapSize = Heap::GetHeap().GetMaxCapacity();
    const uint64_t page = VRT_PAGE_SIZE;
    const uint64_t spaceSize = SpaceSize(heapSize);
    if (mapStart != 0) {
        // This must run before mapSize is overwritten below, since munmap needs the old length;
        // addresses into the old spaces are invalid afterwards.
        munmap(reinterpret_cast<void*>(mapStart), static_cast<size_t>(mapSize));
        mapStart = 0;
    }
    pageCount = (heapSize + page - 1) / page;
    mapSize = 2 * spaceSize;
    void* map = mmap(nullptr, static_cast<size_t>(mapSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "failed to initialize ForwardDataManager");
    }
    AdviseAndNameMapping(map, static_cast<size_t>(mapSize), "forward_data");
    mapStart = reinterpret_cast<uintptr_t>(map);
    for (size_t i = 0; i < 2; ++i) {
        ForwardDataSpace& space = spaces[i];
        space.base = mapStart + static_cast<uintptr_t>(i * spaceSize);
        space.size = spaceSize;
        space.recordStart = space.base;
        space.recordCursor.exchange(space.base);
        // For 4 KiB pages the records take 32 of the 368 bytes per heap page, leaving 336 for
        // data.
        space.dataStart = space.base + static_cast<uintptr_t>(pageCount * LIVE_INFO_SIZE);
        space.dataCursor.exchange(space.dataStart);
    }
}

void ForwardDataManager::ForwardDataSpace::UnbindPreviousLiveInfo()
{
    const uintptr_t end = recordCursor.load();
    for (uintptr_t record = recordStart; record < end; record += LIVE_INFO_SIZE) {
        auto* liveInfo = reinterpret_cast<LiveInfo*>(record);
        RegionInfo::UnitInfo* bindedRegion = liveInfo->bindedRegion;
        VRT_CHECK(bindedRegion != nullptr);
        // A region may already point to another record, so its fields are cleared only if it still
        // points back to this one.
        if (bindedRegion->GetKind() != RegionInfo::LIVE_INFO_KEPT && bindedRegion->liveInfo == liveInfo) {
            bindedRegion->liveInfo = nullptr;
            bindedRegion->liveCompanion = 0;
        }
    }
}

} // namespace VorneRuntime
