// ThreadCache: slow start, return of a full list, and the per-thread instance.
#include "runtime/src/thread_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime/page_cache.h"
#include "runtime/src/central_cache.h"

namespace VorneRuntime {
namespace {

// Allocates until the list is empty again after one refill; returns how many blocks it brought.
size_t DrainOneRefill(ThreadCache& cache, size_t bytes, std::vector<void*>& held)
{
    const FreeList& list = cache.ListOf(SizeClass::Index(bytes));
    EXPECT_TRUE(list.Empty());
    held.push_back(cache.Allocate(bytes));
    size_t fetched = 1 + list.size;
    while (!list.Empty()) {
        held.push_back(cache.Allocate(bytes));
    }
    return fetched;
}

TEST(ThreadCache, SlowStartGrowsTheRefillByOneUpToTheBatch)
{
    struct Refill {
        size_t fetched;
        size_t maxSizeAfter;
    };
    struct Case {
        size_t bytes;
        std::vector<Refill> refills;
    };
    // 65536 bytes: batch 4, spans of 4 blocks. The third refill asks for 3 but its span has 1
    // left (a batch never crosses spans); from the fifth on maxSize exceeds the batch and stays.
    // 8 bytes: batch 512, spans of 512 blocks: refills of 1, 2, 3, 4 from the first span.
    // 262144 bytes: batch 2, spans of 2 blocks.
    const Case cases[] = {
        {65536, {{1, 2}, {2, 3}, {1, 4}, {4, 5}, {4, 5}, {4, 5}}},
        {8, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {262144, {{1, 2}, {1, 3}, {2, 3}, {2, 3}}},
    };
    for (const Case& c : cases) {
        ThreadCache cache;
        const FreeList& list = cache.ListOf(SizeClass::Index(c.bytes));
        EXPECT_EQ(list.maxSize, 1u);
        std::vector<void*> held;
        for (size_t i = 0; i < c.refills.size(); ++i) {
            EXPECT_EQ(DrainOneRefill(cache, c.bytes, held), c.refills[i].fetched) << c.bytes << " refill " << i;
            EXPECT_EQ(list.maxSize, c.refills[i].maxSizeAfter) << c.bytes << " refill " << i;
        }
        // Blocks are distinct and usable over their whole rounded size.
        for (size_t i = 0; i < held.size(); ++i) {
            std::memset(held[i], static_cast<int>(i + 1), c.bytes);
        }
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(static_cast<unsigned char*>(held[i])[c.bytes - 1], static_cast<unsigned char>(i + 1));
            EXPECT_EQ(static_cast<unsigned char*>(held[i])[0], static_cast<unsigned char>(i + 1));
        }
        for (void* p : held) {
            cache.Deallocate(p, c.bytes);
        }
    }
}

TEST(ThreadCache, FullListGoesBackToTheCentralCacheWhole)
{
    constexpr size_t bytes = 8192; // batch 32
    const size_t index = SizeClass::Index(bytes);
    ThreadCache cache;
    std::vector<void*> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(cache.Allocate(bytes));
    }
    const FreeList& list = cache.ListOf(index);
    const size_t maxSize = list.maxSize;
    ASSERT_GT(maxSize, list.size);
    Span* span = PageCache::instance.MapObjectToSpan(held[0]);
    ASSERT_NE(span, nullptr);
    // Free until the list reaches maxSize: then it is empty and its blocks are back in spans.
    size_t frees = maxSize - list.size;
    for (size_t i = 0; i < frees - 1; ++i) {
        cache.Deallocate(held.back(), bytes);
        held.pop_back();
    }
    EXPECT_EQ(list.size, maxSize - 1);
    cache.Deallocate(held.back(), bytes);
    held.pop_back();
    EXPECT_EQ(list.size, 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.maxSize, maxSize); // never shrinks
    for (void* p : held) {
        cache.Deallocate(p, bytes);
    }
}

TEST(ThreadCache, DeallocateSelectsTheClassByAnySizeOfIt)
{
    ThreadCache cache;
    void* p = cache.Allocate(129); // class of 144 bytes
    cache.Deallocate(p, 144);
    EXPECT_EQ(cache.ListOf(SizeClass::Index(129)).size, 1u);
    EXPECT_EQ(cache.Allocate(140), p);
    cache.Deallocate(p, 129);
}

TEST(ThreadCache, EndingCacheReturnsItsBlocksAndSpans)
{
    constexpr size_t bytes = 262144; // 128-page spans of 2 blocks
    const size_t index = SizeClass::Index(bytes);
    const size_t spansBefore = PageCache::instance.GetStats().spansInUse;
    {
        ThreadCache cache;
        std::vector<void*> held;
        for (int i = 0; i < 7; ++i) {
            held.push_back(cache.Allocate(bytes));
        }
        EXPECT_GT(PageCache::instance.GetStats().spansInUse, spansBefore);
        for (void* p : held) {
            cache.Deallocate(p, bytes);
        }
    }
    EXPECT_EQ(PageCache::instance.GetStats().spansInUse, spansBefore);
    EXPECT_TRUE(CentralCache::instance.ListOf(index).Empty());
}

TEST(ThreadCache, LocalIsOnePerThread)
{
    ThreadCache* mine = &ThreadCache::Local();
    EXPECT_EQ(&ThreadCache::Local(), mine);
    ThreadCache* other = nullptr;
    std::thread([&other] {
        other = &ThreadCache::Local();
        void* p = other->Allocate(24);
        other->Deallocate(p, 24);
    }).join();
    EXPECT_NE(other, mine);
}

} // namespace
} // namespace VorneRuntime
