// The process heap: one reservation of the maximum capacity, carved into RegionInfo units with
// their infos below the heap. Each thread bump-allocates in a unit of its own (no lock on that
// path); a thread that needs another unit, or an object larger than a unit, takes the heap
// mutex. A thread takes fresh units from a group of GROUP_UNITS consecutive units reserved for
// it (one page-table page's span, so that threads do not share page tables while they fault in
// fresh memory). Blocks are zero-filled (fresh memory: nothing is ever freed or moved) and
// 16-byte aligned. The reservation becomes accessible in steps as units are reserved; the rest
// stays inaccessible.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/runtime/heap.h"
#include "platform/runtime/region_info.h"

namespace VorneRuntime {

class MemMap;

class UnitHeap final : public Heap {
public:
    static constexpr size_t ALIGNMENT = 16;
    static constexpr size_t GROUP_UNITS = 8;         // 2 MiB, the heap start is aligned to it
    static constexpr size_t COMMIT_STEP_UNITS = 256; // units made accessible at once (64 MiB)
    static constexpr const char* MAPPING_TAG = "quorvel_heap";

    static UnitHeap& Process();

    constexpr UnitHeap() = default;

    // The first call reserves the heap; later calls change nothing. Allocation before any call
    // initialises with Runtime::runtime's parameters.
    void Init(const HeapParam& param) override;
    void Fini() override;
    uintptr_t Allocate(size_t size, AllocType type) override
    {
        ThreadBuffer& buffer = tlsBuffer;
        const uintptr_t cursor = buffer.cursor;
        const size_t rounded = (size + (ALIGNMENT - 1)) & ~(ALIGNMENT - 1); // 0 for size 0 and on wrap
        if (__builtin_expect(rounded - 1 < buffer.end - cursor, 1) &&
            __builtin_expect(pendingFailures.load(std::memory_order_relaxed) == 0, 1)) {
            __atomic_store_n(&buffer.cursor, cursor + rounded, __ATOMIC_RELAXED);
            return cursor;
        }
        return AllocateSlow(size);
    }
    size_t GetMaxCapacity() const override;
    size_t GetCurrentCapacity() const override;
    size_t GetAllocatedSize() const override;
    uint8_t GetNewMutatorStateByte() const override;

    // Whether address lies in a unit reserved so far (readable memory of the heap).
    bool IsInUsedUnits(uintptr_t address) const
    {
        const uintptr_t start = RegionInfo::UnitInfo::heapStartAddress;
        return start != 0 && address >= start &&
            (address - start) / RegionInfo::UNIT_SIZE < usedUnitLimit.load(std::memory_order_acquire);
    }

    // Test control: the next count allocations fail (return 0).
    void FailNext(int64_t count);

private:
    // The calling thread's unit: [cursor, end) is free. Zero until the thread takes a unit.
    struct ThreadBuffer {
        uintptr_t cursor; // written by its thread only, read by others atomically
        uintptr_t end;
        size_t groupNext; // fresh units [groupNext, groupEnd) reserved for the thread
        size_t groupEnd;
        ThreadBuffer* previous; // in the heap's list of threads holding a unit (heap mutex)
        ThreadBuffer* next;
        bool listed;
    };
    static __thread ThreadBuffer tlsBuffer __attribute__((tls_model("initial-exec")));

    void EnsureInit();
    uintptr_t AllocateSlow(size_t size);
    uintptr_t AllocateLarge(size_t rounded);
    bool TakeUnitLocked(ThreadBuffer& buffer, size_t rounded);
    void RetireLocked(ThreadBuffer& buffer, bool keepForReuse);
    void GiveBackLocked(size_t unit);
    size_t TakeFreshUnitLocked(ThreadBuffer& buffer);
    bool CommitLocked(size_t unitEnd);
    static void OnThreadExit(void* buffer);

    mutable std::mutex mutex;
    std::atomic<bool> initialised{false};
    MemMap* reservation = nullptr;
    size_t totalUnits = 0;
    size_t nextUnit = 0;                  // units [0, nextUnit) are reserved (thread groups, large regions)
    std::atomic<size_t> usedUnitLimit{0}; // nextUnit, for readers without the mutex
    size_t committedUnits = 0;            // units made accessible
    size_t unitsInUse = 0;
    uint64_t settledBytes = 0;  // bytes of large objects and of units no thread holds
    uint64_t reusableUnits = 0; // 1 + first unit an ended thread gave back, 0 for none
    ThreadBuffer* buffers = nullptr;
    pthread_key_t exitKey{};
    std::atomic<int64_t> pendingFailures{0};
};

} // namespace VorneRuntime
