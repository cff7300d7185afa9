// HeapManager: the runtime core's thin front of the heap (Heap::GetHeap()). It holds no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/heap.h"
#include "runtime/src/alloc_type.h"

namespace VorneRuntime {

class HeapManager {
public:
    constexpr HeapManager() = default;

    void Init(const HeapParam& param);
    void Fini();

    // The heap's block of size bytes, or 0 when the heap has no memory.
    uintptr_t Allocate(size_t size, AllocType type = AllocType::MOVEABLE_OBJECT)
    {
        return Heap::GetHeap().Allocate(size, type);
    }
};

} // namespace VorneRuntime
