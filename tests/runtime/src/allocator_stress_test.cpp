// Many threads allocating random sizes, freeing blocks on other threads, with a canary over
// every block; at the end every span taken by the workers is back in the page cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/runtime/page_cache.h"
#include "runtime/src/thread_cache.h"

namespace VorneRuntime {
namespace {

// Eight workers allocate random sizes and stamp each block with a pattern derived from its seed.
// They keep most blocks and post about a third to another worker's mailbox. Whoever frees a block
// first checks its pattern, so overlapping or overwritten blocks show up as a corruption count.
// The workers are joined before the mailboxes are drained one last time, and only then are the
// counts and the page cache's span figure compared.
struct Block {
    unsigned char* data;
    size_t bytes;
    uint32_t seed;
};

// The top byte of the wrapped 32-bit product is xored with i * 131, cut to a byte. Seed 1 gives
// 0x9E, so bytes 0, 1 and 2 are 0x9E, 0x1D and 0x98.
unsigned char CanaryByte(uint32_t seed, size_t i)
{
    return static_cast<unsigned char>((seed * 2654435761u) >> 24 ^ (i * 131));
}

void Fill(const Block& b)
{
    for (size_t i = 0; i < b.bytes; ++i) {
        b.data[i] = CanaryByte(b.seed, i);
    }
}

bool Intact(const Block& b)
{
    for (size_t i = 0; i < b.bytes; ++i) {
        if (b.data[i] != CanaryByte(b.seed, i)) {
            return false;
        }
    }
    return true;
}

// Ten of sixteen draws fall to the default. The 1 + keeps zero out and makes each upper bound
// reachable.
size_t RandomSize(std::mt19937& rng)
{
    // Mostly small blocks, some of every band up to MAX_BYTES.
    switch (rng() % 16) {
        case 0: return 1 + rng() % MAX_BYTES;
        case 1:
        case 2: return 1 + rng() % 65536;
        case 3:
        case 4:
        case 5: return 1 + rng() % 8192;
        default: return 1 + rng() % 1024;
    }
}

class Mailboxes {
public:
    explicit Mailboxes(size_t n) : boxes(n) {}
    void Post(size_t to, Block b)
    {
        std::lock_guard<std::mutex> lock(boxes[to].mutex);
        boxes[to].blocks.push_back(b);
    }
    // Copies and empties the box under its lock, so the caller checks and frees the blocks without
    // holding up posters.
    std::vector<Block> Take(size_t mine)
    {
        std::lock_guard<std::mutex> lock(boxes[mine].mutex);
        std::vector<Block> taken(boxes[mine].blocks.begin(), boxes[mine].blocks.end());
        boxes[mine].blocks.clear();
        return taken;
    }

private:
    struct Box {
        std::mutex mutex;
        std::deque<Block> blocks;
    };
    // Sized once in the constructor: a Box holds a mutex and cannot be moved, so the vector must
    // not grow.
    std::vector<Box> boxes;
};

TEST(AllocatorStress, ThreadsFreeEachOthersBlocksWithCanariesIntact)
{
    constexpr size_t THREADS = 8;
    constexpr int ROUNDS = 4000;
    const size_t spansBefore = PageCache::instance.GetStats().spansInUse;
    Mailboxes mail(THREADS);
    std::vector<size_t> corrupted(THREADS, 0);
    std::vector<std::thread> workers;
    for (size_t t = 0; t < THREADS; ++t) {
        workers.emplace_back([t, &mail, &corrupted] {
            std::mt19937 rng(static_cast<uint32_t>(1234 + t));
            ThreadCache& cache = ThreadCache::Local();
            std::vector<Block> own;
            // The check has to come before Deallocate, since a free block's memory may carry the
            // allocator's own link.
            auto release = [&](const Block& b) {
                if (!Intact(b)) {
                    ++corrupted[t];
                }
                cache.Deallocate(b.data, b.bytes);
            };
            for (int round = 0; round < ROUNDS; ++round) {
                size_t bytes = RandomSize(rng);
                Block b{static_cast<unsigned char*>(cache.Allocate(bytes)), bytes, static_cast<uint32_t>(rng())};
                Fill(b);
                if (rng() % 3 == 0) {
                    // Never picks the sender: for t = 6 the draws 0 to 6 give 7, 0, 1, 2, 3, 4, 5.
                    mail.Post((t + 1 + rng() % (THREADS - 1)) % THREADS, b);
                } else {
                    own.push_back(b);
                }
                if (own.size() > 64) {
                    size_t victim = rng() % own.size();
                    release(own[victim]);
                    // The last block fills the gap, so removal shifts nothing; order in own does
                    // not matter.
                    own[victim] = own.back();
                    own.pop_back();
                }
                if (round % 16 == 0) {
                    for (const Block& m : mail.Take(t)) {
                        release(m);
                    }
                }
            }
            for (const Block& b : own) {
                release(b);
            }
        });
    }
    // After the joins nobody posts any more and the corrupted slots can be read without a lock.
    for (std::thread& w : workers) {
        w.join();
    }
    // Blocks still in mailboxes are freed here, on yet another thread.
    std::thread([&] {
        ThreadCache& cache = ThreadCache::Local();
        for (size_t t = 0; t < THREADS; ++t) {
            for (const Block& b : mail.Take(t)) {
                EXPECT_TRUE(Intact(b));
                cache.Deallocate(b.data, b.bytes);
            }
        }
    }).join();
    for (size_t t = 0; t < THREADS; ++t) {
        EXPECT_EQ(corrupted[t], 0u) << "thread " << t;
    }
    // Thread caches are emptied when their threads end, so every span went back.
    EXPECT_EQ(PageCache::instance.GetStats().spansInUse, spansBefore);
}

} // namespace
} // namespace VorneRuntime
