// Run types: the 53 object sizes of the heap's small-object runs, and the index g_size2Idx from
// a size (in steps of 8, up to 2016) to the smallest run type that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime {

class RunType {
public:
    struct Row {
        uint32_t flags;
        uint32_t size;
    };
    static constexpr size_t COUNT = 53;
    static constexpr size_t INDEX_ENTRIES = 256; // sizes 8 to 2048 in steps of 8
    static constexpr uint32_t MAX_SIZE = 2016;   // larger sizes have no run type
    static const Row TYPES[COUNT];
    // Entry size / 8 - 1; the entries for 2024 to 2048 stay 0 (callers do not ask for them).
    static uint32_t g_size2Idx[INDEX_ENTRIES];

    // Fills g_size2Idx; called once before any lookup.
    static void InitRunTypeMap();
};

} // namespace VorneRuntime
