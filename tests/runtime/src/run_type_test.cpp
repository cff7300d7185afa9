// Run types: the 53 rows and the size index against a brute-force search of the rows.
#include <gtest/gtest.h>

#include "runtime/src/run_type.h"

namespace VorneRuntime {
namespace {

// Rebuilds the 53 row sizes from their pattern to check the run type table, then fills the size
// index and compares its slots for 8 to 2048 with a linear search of those rows.
TEST(RunType, RowsAreTheFiftyThreeSizesWithTheirFlags)
{
    std::vector<uint32_t> sizes;
    // This gives (360 - 16) / 8 + 1 = 44 sizes for rows 0 to 43, so 400 lands in row 44.
    for (uint32_t s = 16; s <= 360; s += 8) {
        sizes.push_back(s);
    }
    for (uint32_t s : {400u, 448u, 504u, 576u, 672u, 800u, 1008u, 1344u, 2016u}) {
        sizes.push_back(s);
    }
    ASSERT_EQ(sizes.size(), RunType::COUNT);
    for (size_t i = 0; i < RunType::COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RunType::TYPES[i].size, sizes[i]);
        EXPECT_EQ(RunType::TYPES[i].flags, sizes[i] <= 104 ? 0x101u : 0x100u);
    }
}

TEST(RunType, EverySizeIndexesTheSmallestRowThatHoldsIt)
{
    RunType::InitRunTypeMap();
    for (uint32_t size = 8; size <= 2048; size += 8) {
        SCOPED_TRACE(size);
        uint32_t expected = 0; // above 2016: never written
        for (uint32_t row = 0; row < RunType::COUNT; ++row) {
            if (RunType::TYPES[row].size >= size) {
                expected = row;
                break;
            }
        }
        EXPECT_EQ(RunType::g_size2Idx[size / 8 - 1], expected);
    }
    // Index 0 is both the row for 8 and 16 and the value found above 2016, so the index alone
    // cannot tell a size that fits from one that is too large.
    const struct {
        uint32_t size;
        uint32_t index;
    } edges[] = {{8, 0}, {16, 0}, {24, 1}, {360, 43}, {368, 44}, {2016, 52}, {2024, 0}, {2048, 0}};
    for (const auto& e : edges) {
        EXPECT_EQ(RunType::g_size2Idx[e.size / 8 - 1], e.index) << e.size;
    }
}

} // namespace
} // namespace VorneRuntime
