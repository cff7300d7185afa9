// Fatal checks of the allocator: each misuse ends the process with its exact check line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/src/central_cache.h"
#include "runtime/src/thread_cache.h"

namespace VorneRuntime {
namespace {

// Commits one misuse of the thread cache, the central cache or their lists at a time and expects
// the process to die with the text of the failed check. Each table row pairs an action with the
// condition it must break, and the loop runs them as death tests, so the damage stays in a child
// process. An action keeps its other arguments valid, so that the named check is the one that
// stops it.
struct Misuse {
    const char* name;
    std::function<void()> action;
    const char* line;
};

TEST(AllocatorDeathTest, MisuseEndsTheProcessWithTheCheckLine)
{
    const Misuse cases[] = {
        {"allocate above MAX_BYTES", [] { ThreadCache().Allocate(262145); }, "bytes <= MAX_BYTES"},
        {"allocate 0 bytes", [] { ThreadCache().Allocate(0); }, "bytes > 0"},
        {"deallocate 0 bytes",
         [] {
             ThreadCache cache;
             // Allocates a real block first, so the size is the only wrong argument.
             cache.Deallocate(cache.Allocate(8), 0);
         },
         "bytes > 0"},
        {"deallocate null", [] { ThreadCache().Deallocate(nullptr, 8); }, "ptr != nullptr"},
        {"deallocate above MAX_BYTES",
         [] {
             ThreadCache cache;
             cache.Deallocate(cache.Allocate(8), 262145);
         },
         "bytes <= MAX_BYTES"},
        {"refill below the smallest size", [] { ThreadCache().FetchFromCentralCache(0, 4); },
         "alignBytes >= MIN_ALIGN_NUM"},
        {"return with 0 bytes",
         [] {
             ThreadCache cache;
             FreeList list;
             cache.ReturnToCentralCache(list, 0);
         },
         "bytes > 0"},
        {"pop more than the list holds",
         [] {
             FreeList list;
             void* start = nullptr;
             // A new list has size 0, so asking for one block already breaks the limit.
             list.PopAtFront(start, 1);
         },
         "n <= size"},
        {"pop through a broken chain",
         [] {
             FreeList list;
             // Makes the size check pass, 2 <= 2, so that the pop goes on to follow the missing
             // links.
             list.size = 2; // claims two blocks, holds none
             void* start = nullptr;
             list.PopAtFront(start, 2);
         },
         "obj != nullptr"},
        {"push a null start",
         [] {
             // Aligned and as large as a pointer on 64-bit platforms, so it can serve as a real
             // block at the other end.
             alignas(8) static char block[8];
             FreeList().PushAtFront(nullptr, block, 1);
         },
         "start != nullptr"},
        {"push a null end",
         [] {
             alignas(8) static char block[8];
             FreeList().PushAtFront(block, nullptr, 1);
         },
         "end != nullptr"},
        {"push no block",
         [] {
             alignas(8) static char block[8];
             FreeList().PushAtFront(block, block, 0);
         },
         "n > 0"},
        {"fetch a batch of 0",
         [] {
             void* s = nullptr;
             void* e = nullptr;
             CentralCache::instance.FetchRangeObj(s, e, 0, 8);
         },
         "batchNum > 0"},
        {"fetch below the smallest size",
         [] {
             void* s = nullptr;
             void* e = nullptr;
             // The batch of 1 is valid, which leaves the size of 4 as the only fault.
             CentralCache::instance.FetchRangeObj(s, e, 1, 4);
         },
         "alignBytes >= MIN_ALIGN_NUM"},
        {"release a null chain", [] { CentralCache::instance.ReleaseListToSpans(nullptr, 0); }, "start != nullptr"},
        {"insert before null",
         [] {
             SpanList list;
             Span span;
             list.Insert(nullptr, &span);
         },
         "pos != nullptr"},
        {"erase the sentinel",
         [] {
             SpanList list;
             list.Erase(list.head);
         },
         "pos != head"},
    };
    for (const Misuse& m : cases) {
        SCOPED_TRACE(m.name);
        // The condition goes into a regular expression unescaped, so a new row must avoid
        // characters such as brackets or `*`. The closing newline keeps a longer condition with
        // the same beginning from matching.
        EXPECT_DEATH(m.action(), std::string("^Check failed: ") + m.line + "\n");
    }
}

} // namespace
} // namespace VorneRuntime
