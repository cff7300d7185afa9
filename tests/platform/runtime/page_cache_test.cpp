// PageCache: spans from mapped chunks, splitting, coalescing on release and the page map.
#include "platform/runtime/page_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace VorneRuntime {
namespace {

// Exercises a cache that hands out runs of pages as spans, cut from a mapped chunk of CHUNK_PAGES
// pages or, for larger requests, given a mapping of their own. Each fixture test gets a new cache,
// so page ids and statistics can be compared exactly. NewSpan is called with the page mutex held,
// while releases and address lookups are called without it. A released span merges with free
// neighbours, and the tests detect this through the page ids of later spans and through
// mappedBytes staying the same.
class PageCacheTest : public testing::Test {
protected:
    Span* New(size_t pages)
    {
        std::lock_guard<std::mutex> lock(cache->GetPageMutex());
        return cache->NewSpan(pages);
    }
    // Its own instance, so addresses and counts start fresh; its chunks stay mapped.
    std::unique_ptr<PageCache> cache = std::make_unique<PageCache>();
};

TEST_F(PageCacheTest, NewSpanGivesWritablePagesThatMapToIt)
{
    Span* span = New(3);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->pageNum, 3u);
    EXPECT_TRUE(span->isUse);
    EXPECT_EQ(span->useCount, 0u);
    EXPECT_EQ(span->freeBlocks, nullptr);
    char* start = static_cast<char*>(span->StartAddress());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % PAGE_SIZE, 0u);
    // Writes every byte of the span, so a page that is not writable would fault here.
    std::memset(start, 0x5a, span->ByteLength());
    // Covers the first byte, an unaligned one, the start of the second page and the last byte of
    // the third.
    for (size_t offset : {size_t{0}, size_t{1}, PAGE_SIZE, 3 * PAGE_SIZE - 1}) {
        EXPECT_EQ(cache->MapObjectToSpan(start + offset), span) << offset;
    }
    PageCacheStats stats = cache->GetStats();
    EXPECT_EQ(stats.mappedBytes, PageCache::CHUNK_PAGES * PAGE_SIZE);
    // The rest of the chunk stays in the cache as free pages instead of being returned.
    EXPECT_EQ(stats.freePages, PageCache::CHUNK_PAGES - 3);
    EXPECT_EQ(stats.spansInUse, 1u);
}

TEST_F(PageCacheTest, SpansAreCutInAddressOrderFromOneChunk)
{
    Span* a = New(1);
    Span* b = New(63);
    Span* c = New(128);
    // With a at page p, b starts at p + 1 and c at p + 64, so the 192 pages leave no gaps.
    EXPECT_EQ(b->pageId, a->pageId + 1);
    EXPECT_EQ(c->pageId, b->pageId + 63);
    EXPECT_EQ(cache->GetStats().mappedBytes, PageCache::CHUNK_PAGES * PAGE_SIZE);
}

TEST_F(PageCacheTest, ReleasedNeighboursMergeBackIntoOneSpan)
{
    Span* a = New(4);
    Span* b = New(8);
    Span* c = New(16);
    Span* d = New(2); // keeps the tail apart from c
    const uint64_t first = a->pageId;
    // Release the outer two first, then the middle: all three merge.
    cache->ReleaseSpanToPageCache(a);
    cache->ReleaseSpanToPageCache(c);
    // The two still in use are b and d.
    EXPECT_EQ(cache->GetStats().spansInUse, 2u);
    EXPECT_EQ(cache->MapObjectToSpan(reinterpret_cast<void*>(static_cast<uintptr_t>((first + 5) << PAGE_SHIFT))), b);
    cache->ReleaseSpanToPageCache(b);
    EXPECT_EQ(cache->GetStats().freePages, PageCache::CHUNK_PAGES - 2);
    // 28 pages fit in the merged hole at the start of the chunk.
    Span* merged = New(28);
    // The hole is 4 + 8 + 16 = 28 pages, so an exact fit starts at a's old first page and ends
    // where d begins.
    EXPECT_EQ(merged->pageId, first);
    EXPECT_EQ(d->pageId, first + 28);
    // Releasing everything leaves one free span of the whole chunk; it serves a whole chunk again.
    cache->ReleaseSpanToPageCache(merged);
    cache->ReleaseSpanToPageCache(d);
    PageCacheStats stats = cache->GetStats();
    EXPECT_EQ(stats.freePages, PageCache::CHUNK_PAGES);
    EXPECT_EQ(stats.spansInUse, 0u);
    // Only a fully merged chunk can serve this request. Had any piece stayed separate, a second
    // chunk would be mapped and the byte count below would grow.
    Span* whole = New(PageCache::CHUNK_PAGES);
    EXPECT_EQ(whole->pageId, first);
    EXPECT_EQ(cache->GetStats().mappedBytes, PageCache::CHUNK_PAGES * PAGE_SIZE);
}

TEST_F(PageCacheTest, ReleasedPagesNoLongerMapToTheSpan)
{
    Span* a = New(10);
    // Sits directly behind a and stays in use, so the released pages cannot merge with the chunk's
    // free tail.
    Span* keep = New(1);
    char* start = static_cast<char*>(a->StartAddress());
    cache->ReleaseSpanToPageCache(a);
    // Looks only at the inner pages 1 to 8 of ten; nothing is asserted about pages 0 and 9 at the
    // ends.
    for (size_t page = 1; page < 9; ++page) {
        EXPECT_EQ(cache->MapObjectToSpan(start + page * PAGE_SIZE), nullptr) << page;
    }
    EXPECT_TRUE(keep->isUse);
}

TEST_F(PageCacheTest, LargeRequestsGetTheirOwnMapping)
{
    Span* small = New(1);
    Span* big = New(PageCache::CHUNK_PAGES + 7);
    EXPECT_EQ(big->pageNum, PageCache::CHUNK_PAGES + 7);
    // One chunk for the small span plus CHUNK_PAGES + 7 pages for the big one.
    EXPECT_EQ(cache->GetStats().mappedBytes, (2 * PageCache::CHUNK_PAGES + 7) * PAGE_SIZE);
    char* end = static_cast<char*>(big->StartAddress()) + big->ByteLength() - 1;
    EXPECT_EQ(cache->MapObjectToSpan(end), big);
    cache->ReleaseSpanToPageCache(big);
    Span* again = New(PageCache::CHUNK_PAGES + 7);
    EXPECT_EQ(again->pageId, big->pageId); // reused, not mapped anew
    EXPECT_EQ(cache->GetStats().mappedBytes, (2 * PageCache::CHUNK_PAGES + 7) * PAGE_SIZE);
    EXPECT_TRUE(small->isUse);
}

TEST_F(PageCacheTest, ReadersMapWithoutTheLockWhileWritersChangeSpans)
{
    // Readers only ask about spans they own; a writer cuts and releases others meanwhile.
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<size_t> mismatches{0};
    for (int r = 0; r < 3; ++r) {
        Span* owned = New(static_cast<size_t>(r + 1) * 5);
        // owned is captured by value because it is a new variable in each pass of the loop, while
        // the thread outlives that pass.
        readers.emplace_back([&, owned] {
            char* start = static_cast<char*>(owned->StartAddress());
            while (!stop.load(std::memory_order_relaxed)) {
                for (size_t offset = 0; offset < owned->ByteLength(); offset += 1000) {
                    if (cache->MapObjectToSpan(start + offset) != owned) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    std::vector<Span*> churn;
    for (int i = 0; i < 2000; ++i) {
        churn.push_back(New(1 + static_cast<size_t>(i) % 40));
        if (churn.size() > 20) {
            // The line after this one computes the same index, as the size has not changed in
            // between. With i = 20 the size is 21 and the index 140 % 21 = 14 both times. If the
            // two differed, a released span would stay in the list and a second release of it is
            // fatal.
            cache->ReleaseSpanToPageCache(churn[static_cast<size_t>(i * 7) % churn.size()]);
            churn.erase(churn.begin() + (i * 7) % static_cast<int>(churn.size()));
        }
    }
    // Must come before the joins, because the readers loop until they see it.
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0u);
}

TEST(PageCacheDeathTest, DoubleReleaseAndEmptyRequestsAreFatal)
{
    // The inner block gives up the page mutex before the releases. The first release ends the
    // span's use, so the second one stops at the check.
    EXPECT_DEATH(
        {
            PageCache* cache = new PageCache();
            Span* span = nullptr;
            {
                std::lock_guard<std::mutex> lock(cache->GetPageMutex());
                span = cache->NewSpan(1);
            }
            cache->ReleaseSpanToPageCache(span);
            cache->ReleaseSpanToPageCache(span);
        },
        "^Check failed: span->isUse\n");
    EXPECT_DEATH(
        {
            PageCache* cache = new PageCache();
            std::lock_guard<std::mutex> lock(cache->GetPageMutex());
            cache->NewSpan(0);
        },
        "^Check failed: pages > 0\n");
}

} // namespace
} // namespace VorneRuntime
