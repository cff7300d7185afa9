// The runtime's page size: the granule of heap pages, forward-data records and memory maps.
// Every target's kernel here maps 4 KiB pages.
#pragma once

#include <cstddef>

namespace VorneRuntime {

inline constexpr size_t VRT_PAGE_SIZE = 4096;

constexpr size_t RoundUpToPage(size_t size)
{
    return (size + VRT_PAGE_SIZE - 1) & ~(VRT_PAGE_SIZE - 1);
}

} // namespace VorneRuntime
