// A heap with set figures for tests, and a scope that makes it the process heap. Allocation
// hands out blocks of a buffer pre-filled with a byte, or fails when the buffer is used up.
#pragma once

#include <cstring>
#include <vector>

#include "platform/runtime/heap.h"

namespace VorneRuntime::Testing {

class FakeHeap final : public Heap {
public:
    explicit FakeHeap(size_t maxCapacity = 0, size_t currentCapacity = 0, size_t allocatedSize = 0,
                      size_t bufferBytes = 0, unsigned char fill = 0)
        : maxCapacity(maxCapacity), currentCapacity(currentCapacity), allocatedSize(allocatedSize),
          buffer(bufferBytes + 16, fill)
    {
    }

    void Init(const HeapParam& param) override { initCalls.push_back(param.maxCapacity); }
    void Fini() override { ++finiCalls; }
    uintptr_t Allocate(size_t size, AllocType type) override
    {
        allocations.push_back({size, type});
        const uintptr_t base = (reinterpret_cast<uintptr_t>(buffer.data()) + 15) & ~uintptr_t{15};
        const uintptr_t end = reinterpret_cast<uintptr_t>(buffer.data()) + buffer.size();
        if (size > end - base - used) {
            return 0;
        }
        const uintptr_t block = base + used;
        used += (size + 15) & ~size_t{15};
        return block;
    }
    size_t GetMaxCapacity() const override { return maxCapacity; }
    size_t GetCurrentCapacity() const override { return currentCapacity; }
    size_t GetAllocatedSize() const override { return allocatedSize; }
    uint8_t GetNewMutatorStateByte() const override { return 0x5A; }

    struct Allocation {
        size_t size;
        AllocType type;
    };
    size_t maxCapacity;
    size_t currentCapacity;
    size_t allocatedSize;
    std::vector<unsigned char> buffer;
    size_t used = 0;
    std::vector<Allocation> allocations;
    std::vector<size_t> initCalls;
    int finiCalls = 0;
};

// While alive, Heap::GetHeap() is the given heap.
class ScopedHeap {
public:
    explicit ScopedHeap(Heap& heap) : previous(Heap::ReplaceForTesting(&heap)) {}
    ~ScopedHeap() { Heap::ReplaceForTesting(previous); }
    ScopedHeap(const ScopedHeap&) = delete;
    ScopedHeap& operator=(const ScopedHeap&) = delete;

private:
    Heap* previous;
};

} // namespace VorneRuntime::Testing
