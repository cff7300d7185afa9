// Allocator benchmarks, the same for every backend: same-size pairs per band, batches, a mixed
// working set on 1..15 threads, a producer/consumer pair freeing across threads, and the memory
// held after a burst.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/allocator/backend.h"

namespace {

// One alloc/free pair of the same size: the thread-local fast path.
void BM_Pair(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = Alloc(bytes);
        benchmark::DoNotOptimize(p);
        static_cast<char*>(p)[0] = 1;
        Free(p, bytes);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pair)->Arg(8)->Arg(64)->Arg(128)->Arg(512)->Arg(1024)->Arg(4096)->Arg(8192)->Arg(32768)->Arg(65536)->Arg(
    262144);

// 1000 blocks allocated, then freed in the same order: refills and returns between tiers.
void BM_Batch1000(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (void*& p : blocks) {
            p = Alloc(bytes);
            static_cast<char*>(p)[0] = 1;
        }
        for (void* p : blocks) {
            Free(p, bytes);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Batch1000)->Arg(16)->Arg(256)->Arg(4096)->Arg(32768);

enum class Profile { MIXED, SMALL, LARGE };

// Sizes of a working set. MIXED: mostly small, a tail up to 32 KiB; SMALL: 8..127 bytes (several
// blocks to a cache line); LARGE: 1..4 KiB (no line shared by two blocks).
std::vector<size_t> WorkingSetSizes(uint32_t seed, size_t count, Profile profile = Profile::MIXED)
{
    std::mt19937 rng(seed);
    std::vector<size_t> sizes(count);
    for (size_t& s : sizes) {
        uint32_t r = rng() % 100;
        if (profile == Profile::SMALL) {
            s = 8 + rng() % 120;
        } else if (profile == Profile::LARGE) {
            s = 1024 + rng() % 3072;
        } else {
            s = r < 60   ? 8 + rng() % 120
                : r < 90 ? 128 + rng() % 896
                : r < 98 ? 1024 + rng() % 3072
                         : 4096 + rng() % 28672;
        }
    }
    return sizes;
}

// A working set of 4096 live blocks; each step frees one and allocates another size in its place.
void WorkingSet(benchmark::State& state, Profile profile)
{
    constexpr size_t SLOTS = 4096;
    const std::vector<size_t> sizes = WorkingSetSizes(static_cast<uint32_t>(77 + state.thread_index()), 1 << 16,
                                                      profile);
    std::vector<void*> live(SLOTS);
    std::vector<size_t> liveSize(SLOTS);
    for (size_t i = 0; i < SLOTS; ++i) {
        liveSize[i] = sizes[i];
        live[i] = Alloc(liveSize[i]);
    }
    size_t k = SLOTS;
    for (auto _ : state) {
        size_t slot = (k * 2654435761u) % SLOTS;
        Free(live[slot], liveSize[slot]);
        liveSize[slot] = sizes[k & (sizes.size() - 1)];
        live[slot] = Alloc(liveSize[slot]);
        static_cast<char*>(live[slot])[0] = 1;
        ++k;
    }
    for (size_t i = 0; i < SLOTS; ++i) {
        Free(live[i], liveSize[i]);
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_Mixed(benchmark::State& state)
{
    WorkingSet(state, Profile::MIXED);
}
void BM_MixedSmall(benchmark::State& state)
{
    WorkingSet(state, Profile::SMALL);
}
void BM_MixedLarge(benchmark::State& state)
{
    WorkingSet(state, Profile::LARGE);
}
BENCHMARK(BM_Mixed)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(12)->Threads(15)->UseRealTime();
BENCHMARK(BM_MixedSmall)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MixedLarge)->Threads(1)->Threads(8)->UseRealTime();

// A producer allocates, a consumer on another thread frees, through a single-producer ring.
void BM_ProducerConsumer(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    constexpr size_t RING = 1024;
    constexpr size_t PER_ITERATION = 1 << 14;
    struct Ring {
        void* slots[RING];
        alignas(64) std::atomic<size_t> head{0};
        alignas(64) std::atomic<size_t> tail{0};
    };
    Ring ring;
    std::atomic<bool> done{false};
    std::atomic<size_t> batches{0};
    std::atomic<size_t> consumedBatches{0};
    std::thread consumer([&] {
        size_t tail = 0;
        size_t consumed = 0;
        for (;;) {
            size_t head = ring.head.load(std::memory_order_acquire);
            if (head == tail) {
                if (done.load(std::memory_order_acquire) && ring.head.load(std::memory_order_acquire) == tail) {
                    break;
                }
                continue;
            }
            while (tail != head) {
                Free(ring.slots[tail % RING], bytes);
                ++tail;
                if (++consumed == PER_ITERATION) {
                    consumed = 0;
                    consumedBatches.fetch_add(1, std::memory_order_release);
                }
            }
            ring.tail.store(tail, std::memory_order_release);
        }
    });
    size_t head = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < PER_ITERATION; ++i) {
            while (head - ring.tail.load(std::memory_order_acquire) >= RING) {
            }
            void* p = Alloc(bytes);
            static_cast<char*>(p)[0] = 1;
            ring.slots[head % RING] = p;
            ++head;
            ring.head.store(head, std::memory_order_release);
        }
        batches.fetch_add(1, std::memory_order_relaxed);
        // The iteration ends when its blocks are freed too.
        while (consumedBatches.load(std::memory_order_acquire) < batches.load(std::memory_order_relaxed)) {
        }
    }
    done.store(true, std::memory_order_release);
    consumer.join();
    state.SetItemsProcessed(state.iterations() * PER_ITERATION);
}
BENCHMARK(BM_ProducerConsumer)->Arg(64)->Arg(1024)->UseRealTime();

size_t ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// 256 MiB of mixed blocks allocated and freed again: the resident memory still held after.
// Run it alone in its own process (bench/allocator/run does).
void BM_BurstHeld(benchmark::State& state)
{
    const std::vector<size_t> sizes = WorkingSetSizes(5, 1 << 16);
    size_t baseline = ResidentBytes();
    size_t held = 0;
    size_t peak = 0;
    for (auto _ : state) {
        std::vector<void*> blocks;
        std::vector<size_t> blockSizes;
        size_t total = 0;
        for (size_t k = 0; total < (size_t{256} << 20); ++k) {
            size_t s = sizes[k & (sizes.size() - 1)];
            void* p = Alloc(s);
            std::memset(p, 1, s);
            blocks.push_back(p);
            blockSizes.push_back(s);
            total += s;
        }
        peak = ResidentBytes() - baseline;
        for (size_t i = 0; i < blocks.size(); ++i) {
            Free(blocks[i], blockSizes[i]);
        }
        held = ResidentBytes() - baseline;
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["held_MiB"] = static_cast<double>(held) / (1 << 20);
}
BENCHMARK(BM_BurstHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
