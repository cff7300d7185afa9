// FreeList: a thread cache's chain of free blocks of one size class, with its current maximum
// length (grown by the slow start).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/check.h"
#include "runtime/src/span.h"

namespace VorneRuntime {

class FreeList {
public:
    bool Empty() const { return size == 0; }

    void Push(void* obj)
    {
        SetNextObj(obj, head);
        head = obj;
        ++size;
    }

    void* Pop()
    {
        void* obj = head;
        head = GetNextObj(obj);
        --size;
        return obj;
    }

    // Puts the chain start..end of n blocks in front of the list.
    void PushAtFront(void* start, void* end, size_t n)
    {
        VRT_CHECK(start != nullptr);
        VRT_CHECK(end != nullptr);
        VRT_CHECK(n > 0);
        SetNextObj(end, head);
        head = start;
        size += n;
    }

    // Takes the first n blocks as a null-terminated chain starting at start.
    void PopAtFront(void*& start, size_t n)
    {
        VRT_CHECK(n <= size);
        start = head;
        void* obj = head;
        for (size_t i = 1; i < n; ++i) {
            VRT_CHECK(obj != nullptr);
            obj = GetNextObj(obj);
        }
        VRT_CHECK(obj != nullptr);
        head = GetNextObj(obj);
        SetNextObj(obj, nullptr);
        size -= n;
    }

    uint64_t size = 0;
    uint64_t maxSize = 1; // grows by one per refill up to the batch size, never shrinks
    void* head = nullptr;
};

} // namespace VorneRuntime
