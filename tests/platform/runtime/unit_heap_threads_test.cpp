// The unit heap from many threads at once: distinct zero-filled blocks, exact figures, and
// figures read while others allocate and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime/unit_heap.h"

namespace VorneRuntime {
namespace {

struct Block {
    uintptr_t address;
    size_t size;
};

TEST(UnitHeapThreads, ConcurrentThreadsGetDistinctZeroFilledBlocks)
{
    UnitHeap& heap = UnitHeap::Process();
    constexpr int kThreads = 8;
    constexpr int kBlocks = 3000;
    // The heap is shared with other tests of the process, so the final check is on growth since
    // here.
    const size_t before = heap.GetAllocatedSize();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        size_t last = 0;
        while (!done.load()) {
            const size_t now = heap.GetAllocatedSize();
            EXPECT_GE(now, last); // nothing is ever freed
            last = now;
        }
    });
    std::vector<std::vector<Block>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The large size comes up at i = 5, 1002, 1999 and 2996, four times per thread; the
            // others range from 8 to 507 bytes.
            for (int i = 0; i < kBlocks; ++i) {
                // Mostly small, now and then one past a unit.
                const size_t size = i % 997 == 5 ? RegionInfo::UNIT_SIZE + 8
                                                 : 8 + static_cast<size_t>((i * 37 + t) % 500);
                const uintptr_t block = heap.Allocate(size, AllocType::MOVEABLE_OBJECT);
                // A failed assertion leaves this thread's lambda, not the test.
                ASSERT_NE(block, 0u);
                const auto* bytes = reinterpret_cast<const unsigned char*>(block);
                EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }));
                // The fill is nonzero and differs per thread, so an overlapping block shows up as
                // a failed zero check or a wrong last byte.
                std::memset(reinterpret_cast<void*>(block), t + 1, size);
                // Each thread appends to its own inner vector, and the outer one has its full size
                // already, so no lock is needed.
                blocks[t].push_back({block, size});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Set after the joins, so the reader watches the figure for as long as blocks are allocated.
    done.store(true);
    reader.join();

    std::vector<Block> all;
    size_t bytes = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (const Block& b : blocks[t]) {
            EXPECT_EQ(*reinterpret_cast<const unsigned char*>(b.address + b.size - 1), t + 1);
            all.push_back(b);
            bytes += (b.size + 15) & ~size_t{15};
        }
    }
    std::sort(all.begin(), all.end(), [](const Block& a, const Block& b) { return a.address < b.address; });
    for (size_t i = 1; i < all.size(); ++i) {
        // Sorted by address, checking neighbours is enough to rule out any overlap. Gaps are
        // allowed, since rounding and changes of unit leave some.
        EXPECT_GE(all[i].address, all[i - 1].address + all[i - 1].size);
    }
    EXPECT_EQ(heap.GetAllocatedSize(), before + bytes);
}

} // namespace
} // namespace VorneRuntime
