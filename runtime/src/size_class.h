// SizeClass: the 208 size classes of the small-object allocator, in five bands of growing step,
// with the batch size (blocks moved between tiers at once) and the pages of a new span.
#pragma once

#include <cstddef>

namespace VorneRuntime {

constexpr size_t MAX_BYTES = 256 * 1024; // largest request
constexpr size_t MIN_ALIGN_NUM = 8;      // smallest rounded size
constexpr size_t NUM_CLASSES = 208;
constexpr size_t MAX_BATCH = 512;

namespace SizeClassBands {

// Index within a band that starts after bandStart and steps by 1 << stepShift.
constexpr size_t BandIndex(size_t bytes, size_t bandStart, size_t stepShift)
{
    return ((bytes - bandStart + (size_t{1} << stepShift) - 1) >> stepShift) - 1;
}

// The class index of 1..MAX_BYTES bytes by the band formulas.
constexpr size_t FormulaIndex(size_t bytes)
{
    if (bytes <= 128) {
        return BandIndex(bytes, 0, 3) + 0;
    }
    if (bytes <= 1024) {
        return BandIndex(bytes, 128, 4) + 16;
    }
    if (bytes <= 8 * 1024) {
        return BandIndex(bytes, 1024, 7) + 72;
    }
    if (bytes <= 64 * 1024) {
        return BandIndex(bytes, 8 * 1024, 10) + 128;
    }
    return BandIndex(bytes, 64 * 1024, 13) + 184;
}

// The first two bands (up to 1024 bytes, steps that are multiples of 8) as a table by
// (bytes + 7) / 8, built from the formulas.
constexpr size_t TABLE_LIMIT = 1024;
struct IndexTable {
    unsigned char entries[TABLE_LIMIT / 8 + 1];
};
constexpr IndexTable BuildIndexTable()
{
    IndexTable table{};
    for (size_t slot = 1; slot <= TABLE_LIMIT / 8; ++slot) {
        table.entries[slot] = static_cast<unsigned char>(FormulaIndex(slot * 8));
    }
    return table;
}
inline constexpr IndexTable INDEX_TABLE = BuildIndexTable();

constexpr size_t AlignUp(size_t bytes, size_t step)
{
    return (bytes + step - 1) & ~(step - 1);
}

} // namespace SizeClassBands

class SizeClass {
public:
    // Class index of a request of 1..MAX_BYTES bytes.
    static constexpr size_t Index(size_t bytes)
    {
        if (bytes <= SizeClassBands::TABLE_LIMIT) {
            return SizeClassBands::INDEX_TABLE.entries[(bytes + 7) >> 3];
        }
        return SizeClassBands::FormulaIndex(bytes);
    }

    // The request rounded up to its band's step: the size of every block of its class.
    static constexpr size_t RoundUp(size_t bytes)
    {
        using SizeClassBands::AlignUp;
        if (bytes <= 128) {
            return AlignUp(bytes, 8);
        }
        if (bytes <= 1024) {
            return AlignUp(bytes, 16);
        }
        if (bytes <= 8 * 1024) {
            return AlignUp(bytes, 128);
        }
        if (bytes <= 64 * 1024) {
            return AlignUp(bytes, 1024);
        }
        return AlignUp(bytes, 8 * 1024);
    }

    // The rounded size of class index (0..NUM_CLASSES - 1).
    static constexpr size_t ClassSize(size_t index)
    {
        if (index < 16) {
            return (index + 1) * 8;
        }
        if (index < 72) {
            return 128 + (index - 15) * 16;
        }
        if (index < 128) {
            return 1024 + (index - 71) * 128;
        }
        if (index < 184) {
            return 8 * 1024 + (index - 127) * 1024;
        }
        return 64 * 1024 + (index - 183) * 8 * 1024;
    }

    // Blocks per transfer for blocks of alignBytes: min(max(2, MAX_BYTES / size), 512).
    static constexpr size_t NumMoveSize(size_t alignBytes)
    {
        size_t num = alignBytes == 0 ? 0 : MAX_BYTES / alignBytes;
        if (num < 2) {
            num = 2;
        }
        return num > MAX_BATCH ? MAX_BATCH : num;
    }

    // Pages of a new span for blocks of alignBytes: max(1, size * batch / 4096).
    static constexpr size_t NumMovePage(size_t alignBytes)
    {
        size_t pages = (alignBytes * NumMoveSize(alignBytes)) >> 12;
        return pages == 0 ? 1 : pages;
    }
};

static_assert(SizeClass::Index(MAX_BYTES) == NUM_CLASSES - 1);
static_assert(SizeClass::ClassSize(NUM_CLASSES - 1) == MAX_BYTES);

} // namespace VorneRuntime
