// The package-load hooks called from many threads at once: one header is recorded once and
// its initialiser runs once, and distinct load/unload cycles leave the registry consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "local_image.h"
#include "platform/runtime/package_registry.h"
#include "runtime/src/entry_points.h"

namespace VorneRuntime {
namespace {

// Threads share one header from PrepareLocalImage, the process-wide registry and the counter
// g_initRuns. The first test releases eight threads together to load and pre-initialise that
// header; the second cycles load and unload in one thread while another looks packages up. Both
// leave the header unregistered.
TEST(PackageLoadThreads, ConcurrentLoadsOfOneHeaderInitialiseOnce)
{
    void* header = PrepareLocalImage("1.3.0-alpha.06");
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // Holding the threads at the flag makes their calls overlap; otherwise the first could
            // finish before the last was created.
            while (!go.load()) {
                std::this_thread::yield();
            }
            if (VRT_LibraryOnLoad(header, 1)) {
                accepted.fetch_add(1);
            }
            QV_VRT_PreInitializePackage(header);
        });
    }
    go.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(accepted.load(), kThreads);
    EXPECT_EQ(std::atomic_ref<int>(g_initRuns).load(), 1);
    const auto recorded = PackageRegistry::Instance().Find(header);
    ASSERT_TRUE(recorded.has_value());
    // Every call is counted, one for each thread, even though the initialiser ran just once.
    EXPECT_EQ(recorded->preInitializeCalls, static_cast<uint32_t>(kThreads));
    VRT_LibraryUnLoad(header);
    EXPECT_FALSE(PackageRegistry::Instance().Find(header).has_value());
}

TEST(PackageLoadThreads, LoadUnloadCyclesAgainstLookups)
{
    void* header = PrepareLocalImage("1.3.0-alpha.06");
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            (void)PackageRegistry::Instance().Find(header);
            (void)PackageRegistry::Instance().FirstPackageInfo();
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(VRT_LibraryOnLoad(header, 1));
        VRT_LibraryUnLoad(header);
    }
    stop.store(true);
    reader.join();
    // Unloading forgets the header, so each of the 200 loads is a first load and runs the
    // initialiser again.
    EXPECT_EQ(std::atomic_ref<int>(g_initRuns).load(), 200);
    EXPECT_EQ(PackageRegistry::Instance().Count(), 0u);
}

} // namespace
} // namespace VorneRuntime
