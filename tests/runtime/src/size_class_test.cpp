// Size classes: every request size against the band table, batch and span formulas.
#include "runtime/src/size_class.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace VorneRuntime {
namespace {

// Checks the size class functions against an independent model in which each band of request sizes
// has one rounding step and a first class index. One test walks every byte count from 1 to 262144
// through that model, another checks that neighbouring classes meet without gaps, and the last
// pins results worked out by hand. A change to the bands must be made in the table here and in the
// worked examples alike.
struct Band {
    size_t first;
    size_t last;
    size_t step;
    size_t firstIndex;
};

constexpr Band BANDS[] = {
    {1, 128, 8, 0}, {129, 1024, 16, 16}, {1025, 8192, 128, 72}, {8193, 65536, 1024, 128}, {65537, 262144, 8192, 184},
};

TEST(SizeClass, EveryRequestSizeFollowsItsBand)
{
    for (const Band& band : BANDS) {
        // Each base is a multiple of its band's step, so counting steps from the base and rounding
        // up from zero agree. For 129 the index is (1 + 15) / 16 - 1 + 16 = 16 and the rounded
        // size is 144.
        size_t base = band.first - 1;
        for (size_t bytes = band.first; bytes <= band.last; ++bytes) {
            size_t index = (bytes - base + band.step - 1) / band.step - 1 + band.firstIndex;
            size_t rounded = (bytes + band.step - 1) / band.step * band.step;
            ASSERT_EQ(SizeClass::Index(bytes), index) << bytes;
            ASSERT_EQ(SizeClass::RoundUp(bytes), rounded) << bytes;
            ASSERT_EQ(SizeClass::ClassSize(index), rounded) << bytes;
            size_t quotient = rounded > 262144 ? 0 : 262144 / rounded;
            // Small blocks hit the cap, as 262144 / 8 = 32768 becomes 512, while blocks above
            // 131072 give a quotient of 1 and are raised to 2.
            size_t batch = std::min<size_t>(std::max<size_t>(2, quotient), 512);
            ASSERT_EQ(SizeClass::NumMoveSize(rounded), batch) << bytes;
            ASSERT_EQ(SizeClass::NumMovePage(rounded), std::max<size_t>(1, rounded * batch / 4096)) << bytes;
        }
    }
}

TEST(SizeClass, ClassesAreContiguousAndBlocksGrow)
{
    EXPECT_EQ(SizeClass::Index(1), 0u);
    EXPECT_EQ(SizeClass::Index(MAX_BYTES), NUM_CLASSES - 1);
    for (size_t index = 0; index < NUM_CLASSES; ++index) {
        size_t size = SizeClass::ClassSize(index);
        EXPECT_EQ(SizeClass::Index(size), index);
        EXPECT_GE(size, MIN_ALIGN_NUM);
        EXPECT_EQ(size % MIN_ALIGN_NUM, 0u);
        if (index > 0) {
            EXPECT_GT(size, SizeClass::ClassSize(index - 1));
            // One byte more than the previous class holds must already select this class, which
            // rules out a gap or an overlap.
            EXPECT_EQ(SizeClass::Index(SizeClass::ClassSize(index - 1) + 1), index);
        }
    }
}

TEST(SizeClass, WorkedExamples)
{
    struct Case {
        size_t bytes;
        size_t index;
        size_t rounded;
    };
    const Case cases[] = {
        {128, 15, 128},    {129, 16, 144},      {1024, 71, 1024},    {1025, 72, 1152},      {8192, 127, 8192},
        {8193, 128, 9216}, {65536, 183, 65536}, {65537, 184, 73728}, {262144, 207, 262144},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeClass::Index(c.bytes), c.index) << c.bytes;
        EXPECT_EQ(SizeClass::RoundUp(c.bytes), c.rounded) << c.bytes;
    }
    struct Move {
        size_t size;
        size_t batch;
        size_t pages;
    };
    // For 528 the batch is 262144 / 528 = 496, and 528 * 496 = 261888 bytes are 63 whole pages,
    // because the division by 4096 rounds down.
    const Move moves[] = {
        {8, 512, 1}, {528, 496, 63}, {1024, 256, 64}, {8192, 32, 64}, {65536, 4, 64}, {262144, 2, 128},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(SizeClass::NumMoveSize(m.size), m.batch) << m.size;
        EXPECT_EQ(SizeClass::NumMovePage(m.size), m.pages) << m.size;
    }
    EXPECT_EQ(SizeClass::NumMoveSize(262145), 2u); // the quotient counts as 0 above MAX_BYTES
}

} // namespace
} // namespace VorneRuntime
