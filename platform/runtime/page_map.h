// PageMap: a three-level radix tree from page numbers to spans. Writers hold the page cache's
// mutex; readers take no lock (entries and nodes are read and published atomically, and nodes are
// never freed).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/span.h"

namespace VorneRuntime {

class PageMap {
public:
    // Page numbers cover the user address space of the target.
    static constexpr size_t ADDRESS_BITS = sizeof(void*) == 8 ? 48 : 32;
    static constexpr size_t PAGE_BITS = ADDRESS_BITS - PAGE_SHIFT;
    static constexpr size_t LEAF_BITS = 12;
    static constexpr size_t ROOT_BITS = (PAGE_BITS - LEAF_BITS + 1) / 2;
    static constexpr size_t MID_BITS = PAGE_BITS - LEAF_BITS - ROOT_BITS;

    constexpr PageMap() = default;

    // The span of a page; null for none or a page outside the map.
    Span* Get(uint64_t pageId) const
    {
        if ((pageId >> PAGE_BITS) != 0) {
            return nullptr;
        }
        Mid* mid = __atomic_load_n(&root[pageId >> (LEAF_BITS + MID_BITS)], __ATOMIC_ACQUIRE);
        if (mid == nullptr) {
            return nullptr;
        }
        Leaf* leaf = __atomic_load_n(&mid->leaves[(pageId >> LEAF_BITS) & ((size_t{1} << MID_BITS) - 1)],
                                     __ATOMIC_ACQUIRE);
        if (leaf == nullptr) {
            return nullptr;
        }
        return __atomic_load_n(&leaf->spans[pageId & ((size_t{1} << LEAF_BITS) - 1)], __ATOMIC_ACQUIRE);
    }

    // Sets the span of a page, creating the nodes on the way (writers only).
    void Set(uint64_t pageId, Span* span) { SetRange(pageId, 1, span); }
    // Sets the span of count pages from first on.
    void SetRange(uint64_t first, uint64_t count, Span* span);

private:
    struct Leaf {
        Span* spans[size_t{1} << LEAF_BITS];
    };
    struct Mid {
        Leaf* leaves[size_t{1} << MID_BITS];
    };
    Mid* root[size_t{1} << ROOT_BITS] = {};
};

} // namespace VorneRuntime
