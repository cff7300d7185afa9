// Slot states of the blocking queue: creation, the compare-and-swap table, and a ring of slots
// handed between four producers and four consumers through the state bytes alone.
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/array_blocking_queue_ffi.h"

namespace {

// Exercises an array of one-byte states through init, load, store and compare-and-swap, first on
// one thread and then as the only synchronisation between eight. Each test owns the array that
// init returns and releases it with free. In the ring, a producer claims a slot by swapping 0 to
// 1, writes the item and stores 2, then a consumer swaps 2 to 3, copies the item and stores 0.
TEST(SyncState, Init)
{
    EXPECT_EQ(QvStdSyncStateInit(0), nullptr);
    EXPECT_EQ(QvStdSyncStateInit(-1), nullptr);
    uint8_t* state = QvStdSyncStateInit(33);
    ASSERT_NE(state, nullptr);
    for (int64_t i = 0; i < 33; ++i) {
        EXPECT_EQ(QvStdSyncStateLoad(state, i), 0) << i;
    }
    // Index 32 is the last of the 33 bytes. Reading 31 afterwards shows that the store changes one
    // byte only.
    QvStdSyncStateStore(state, 32, 0xFF);
    EXPECT_EQ(QvStdSyncStateLoad(state, 32), 0xFF);
    EXPECT_EQ(QvStdSyncStateLoad(state, 31), 0);
    free(state);
}

TEST(SyncState, CompareAndSwap)
{
    // The row {7, 7, 7} counts as a swap although the value stays the same. Values from 128 up
    // have the top bit set and must still compare as unsigned bytes.
    struct Row {
        uint8_t initial;
        uint8_t expected;
        uint8_t desired;
        bool swapped;
        uint8_t after;
    } rows[] = {
        {0, 0, 1, true, 1},     {0, 1, 2, false, 0},   {1, 0, 2, false, 1},        {7, 7, 7, true, 7},
        {255, 255, 0, true, 0}, {0, 255, 1, false, 0}, {128, 128, 127, true, 127},
    };
    uint8_t* state = QvStdSyncStateInit(4);
    ASSERT_NE(state, nullptr);
    for (const Row& row : rows) {
        // Resetting slot 2 makes the rows independent, while its neighbours 1 and 3 must stay 0
        // throughout.
        QvStdSyncStateStore(state, 2, row.initial);
        EXPECT_EQ(QvStdSyncStateCas(state, 2, row.expected, row.desired), row.swapped)
            << int{row.initial} << " " << int{row.expected} << " " << int{row.desired};
        EXPECT_EQ(QvStdSyncStateLoad(state, 2), row.after);
        EXPECT_EQ(QvStdSyncStateLoad(state, 1), 0);
        EXPECT_EQ(QvStdSyncStateLoad(state, 3), 0);
    }
    free(state);
}

TEST(SyncState, RingHandsEveryItemOnOnce)
{
    // Slot states: 0 empty, 1 being filled, 2 full, 3 being emptied. The items themselves are
    // plain memory, ordered only by the state bytes.
    constexpr int kSlots = 8;
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr int kPerProducer = 20000;
    constexpr int kItems = kProducers * kPerProducer;
    uint8_t* state = QvStdSyncStateInit(kSlots);
    ASSERT_NE(state, nullptr);
    int64_t items[kSlots] = {};
    // Each consumer counts in its own vector, so the counts need no lock and are summed after the
    // joins.
    std::vector<std::vector<int32_t>> seen(kConsumers, std::vector<int32_t>(kItems, 0));
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            int slot = p;
            for (int i = 0; i < kPerProducer; ++i) {
                while (!QvStdSyncStateCas(state, slot, 0, 1)) {
                    slot = (slot + 1) % kSlots;
                    std::this_thread::yield();
                }
                // Numbers are unique across producers: p = 2 with i = 5 gives 40005, and the
                // largest is 79999.
                items[slot] = int64_t{p} * kPerProducer + i;
                // Must follow the item write, since a consumer may read the slot as soon as it
                // holds 2.
                QvStdSyncStateStore(state, slot, 2);
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            int slot = c;
            while (taken.load() < kItems) {
                if (!QvStdSyncStateCas(state, slot, 2, 3)) {
                    slot = (slot + 1) % kSlots;
                    std::this_thread::yield();
                    continue;
                }
                int64_t item = items[slot];
                // Must follow the copy, since 0 lets a producer overwrite the item.
                QvStdSyncStateStore(state, slot, 0);
                // A garbage item is kept from indexing out of bounds but still counts as taken, so
                // the loops end and the gap shows up as lost.
                if (item >= 0 && item < kItems) {
                    ++seen[c][static_cast<size_t>(item)];
                }
                ++taken;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(taken.load(), kItems);
    int lost = 0;
    int doubled = 0;
    for (int item = 0; item < kItems; ++item) {
        int32_t total = 0;
        for (const auto& counts : seen) {
            total += counts[static_cast<size_t>(item)];
        }
        lost += total == 0;
        doubled += total > 1;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    for (int slot = 0; slot < kSlots; ++slot) {
        EXPECT_EQ(QvStdSyncStateLoad(state, slot), 0);
    }
    free(state);
}

} // namespace
