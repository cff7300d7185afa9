// The heap of the managed core, as the runtime core pieces call it: Heap::GetHeap() is the
// process's heap, reached through seven virtual operations in a fixed slot order. The process
// heap is the unit heap (platform/runtime/unit_heap.h); tests may put another heap in its place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/alloc_type.h"

namespace VorneRuntime {

struct HeapParam {
    // The default maximum: 4 GiB on 64-bit targets, 512 MiB on 32-bit ARM (its address space).
    static constexpr size_t DEFAULT_MAX_CAPACITY = sizeof(void*) == 8 ? (size_t{4} << 30) : (size_t{512} << 20);

    size_t maxCapacity = DEFAULT_MAX_CAPACITY; // bytes the heap may hold, rounded down to whole units
};

// The state byte a new mutator starts with is the collection phase it joins. The stand-in runs
// no concurrent phases, so it is always GC_PHASE_IDLE (below 9: reference stores take the plain
// path).
inline constexpr uint8_t GC_PHASE_IDLE = 0;

class Heap {
public:
    static Heap& GetHeap();

    // Slot order is part of the contract: Init, Fini, Allocate, GetMaxCapacity,
    // GetCurrentCapacity, GetAllocatedSize, GetNewMutatorStateByte.
    virtual void Init(const HeapParam& param) = 0;
    virtual void Fini() = 0;
    // A zero-filled, 16-byte aligned block of size bytes, or 0 when the heap has no memory.
    virtual uintptr_t Allocate(size_t size, AllocType type) = 0;
    virtual size_t GetMaxCapacity() const = 0;
    virtual size_t GetCurrentCapacity() const = 0;
    virtual size_t GetAllocatedSize() const = 0;
    // The state byte a new mutator starts with.
    virtual uint8_t GetNewMutatorStateByte() const = 0;

    // Test control: makes heap the process heap (null restores the unit heap); returns the
    // heap that was in place.
    static Heap* ReplaceForTesting(Heap* heap);

protected:
    constexpr Heap() = default;
    ~Heap() = default; // heaps are never destroyed through this interface
};

} // namespace VorneRuntime
