// CentralCache: batches from one span, carving, and spans going back to the page cache.
#include "runtime/src/central_cache.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/runtime/page_cache.h"

namespace VorneRuntime {
namespace {

// Takes batches straight from the central cache and follows their chains, then hands them back and
// watches the spans' use counts, the class list and the page cache. The cache instances are shared
// by the whole process, so each test returns what it fetched and ends with its class list empty.
// The walk below relies on the last block's link being null, and a null start gives an empty
// vector.
std::vector<void*> ChainOf(void* start)
{
    std::vector<void*> blocks;
    for (void* obj = start; obj != nullptr; obj = GetNextObj(obj)) {
        blocks.push_back(obj);
    }
    return blocks;
}

TEST(CentralCache, ShortSpanServesFewerBlocksThanTheBatch)
{
    // 528-byte blocks: a new span has 63 pages (258048 bytes) and holds 488 blocks.
    constexpr size_t size = 528;
    const size_t index = SizeClass::Index(size);
    CentralCache& central = CentralCache::instance;
    // A span left in this list could serve the fetch and spoil the counts below.
    ASSERT_TRUE(central.ListOf(index).Empty());
    void* start = nullptr;
    void* end = nullptr;
    // 488 * 528 is 257664, which leaves 384 bytes, too few for another block; the request for 496
    // is cut to 488 and not filled up from a second span.
    ASSERT_EQ(central.FetchRangeObj(start, end, 496, size), 488u);
    std::vector<void*> blocks = ChainOf(start);
    ASSERT_EQ(blocks.size(), 488u);
    EXPECT_EQ(blocks.back(), end);

    Span* span = PageCache::instance.MapObjectToSpan(start);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->pageNum, 63u);
    EXPECT_TRUE(span->isUse);
    EXPECT_EQ(span->useCount, 488u);
    EXPECT_EQ(span->freeBlocks, nullptr);
    EXPECT_EQ(start, span->StartAddress());
    // Carved in address order, one block apart, all inside the span.
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(static_cast<char*>(blocks[i]), static_cast<char*>(start) + i * size);
        EXPECT_EQ(PageCache::instance.MapObjectToSpan(blocks[i]), span);
    }
    // A span with no free block left stays in the list.
    EXPECT_EQ(central.ListOf(index).Begin(), span);

    // The next batch comes from a new span.
    void* start2 = nullptr;
    void* end2 = nullptr;
    ASSERT_EQ(central.FetchRangeObj(start2, end2, 3, size), 3u);
    EXPECT_NE(PageCache::instance.MapObjectToSpan(start2), span);

    central.ReleaseListToSpans(start2, index);
    central.ReleaseListToSpans(start, index);
    EXPECT_TRUE(central.ListOf(index).Empty());
}

TEST(CentralCache, LastBlockBackSendsTheSpanToThePageCache)
{
    constexpr size_t size = 4096; // batch 64, spans of 64 pages
    const size_t index = SizeClass::Index(size);
    CentralCache& central = CentralCache::instance;
    const size_t spansBefore = PageCache::instance.GetStats().spansInUse;
    void* a = nullptr;
    void* aEnd = nullptr;
    ASSERT_EQ(central.FetchRangeObj(a, aEnd, 10, size), 10u);
    void* b = nullptr;
    void* bEnd = nullptr;
    // A 64-page span holds 64 blocks of 4096 bytes, so the second batch of 10 still fits in the
    // first one's span.
    ASSERT_EQ(central.FetchRangeObj(b, bEnd, 10, size), 10u);
    Span* span = PageCache::instance.MapObjectToSpan(a);
    EXPECT_EQ(PageCache::instance.MapObjectToSpan(b), span);
    EXPECT_EQ(span->useCount, 20u);
    EXPECT_EQ(PageCache::instance.GetStats().spansInUse, spansBefore + 1);

    central.ReleaseListToSpans(a, index);
    EXPECT_EQ(span->useCount, 10u);
    EXPECT_EQ(central.ListOf(index).Begin(), span); // still listed, with free blocks
    EXPECT_NE(span->freeBlocks, nullptr);

    // The count falls from 10 to 0 here, so span is not read again after this call.
    central.ReleaseListToSpans(b, index);
    EXPECT_TRUE(central.ListOf(index).Empty());
    EXPECT_EQ(PageCache::instance.GetStats().spansInUse, spansBefore);
    // This address lies inside the returned span; it is only looked up, not read.
    EXPECT_EQ(PageCache::instance.MapObjectToSpan(static_cast<char*>(b) + size), nullptr);
}

TEST(CentralCache, BlocksOutsideAnySpanAreSkipped)
{
    constexpr size_t size = 2048;
    const size_t index = SizeClass::Index(size);
    void* start = nullptr;
    void* end = nullptr;
    ASSERT_EQ(CentralCache::instance.FetchRangeObj(start, end, 1, size), 1u);
    alignas(16) static char foreign[64];
    // Puts the foreign block at the head of the chain, in front of the real one.
    SetNextObj(foreign, start);
    CentralCache::instance.ReleaseListToSpans(foreign, index);
    // An empty list shows that the walk went on past the foreign block and returned the real one.
    EXPECT_TRUE(CentralCache::instance.ListOf(index).Empty());
}

} // namespace
} // namespace VorneRuntime
