// The entry points from many threads at once: one instance per argument list, distinct
// zero-filled blocks, balanced pin counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "platform/runtime/vcc_test_control.h"

namespace {

using VorneRuntime::TypeKind;

// Eight threads each run 500 rounds of looking up a generic instance, allocating an object and
// pinning then releasing its data. Each thread records results only in its own slot of vectors
// sized beforehand, so no lock is needed, and the shared checks wait until all threads are joined.
TEST(VccThreads, ConcurrentCallersShareInstancesAndGetDistinctBlocks)
{
    static TypeTemplate pairTemplate{.name = "test:ThreadPair", .kind = TypeKind::Struct, .typeParameterCount = 2};
    static TypeInfo elements[4] = {
        {.name = "A", .size = 1}, {.name = "B", .size = 2}, {.name = "C", .size = 4}, {.name = "D", .size = 8}};
    static TypeInfo thing{.name = "test:Thing", .kind = TypeKind::Class, .size = 32};
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::vector<std::vector<TypeInfo*>> seen(kThreads);
    std::vector<std::vector<void*>> blocks(kThreads);
    std::vector<std::thread> threads;
    const int64_t pinsBefore = QvStandIn_PinnedRawDataCount();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Rounds 0 to 15 walk through all 4 * 4 ordered pairs, then repeat; round 6 picks
                // C and B. Every thread uses the same order, so the result lists can be compared
                // element by element.
                TypeInfo* arguments[] = {&elements[round % 4], &elements[(round / 4) % 4]};
                seen[t].push_back(QV_VCC_GetOrCreateTypeInfo(&pairTemplate, 2, arguments));
                auto* object = static_cast<char*>(QV_VCC_NewObject(&thing, 32));
                for (int i = 8; i < 32; ++i) {
                    EXPECT_EQ(object[i], 0);
                }
                // The fill is t + 1 and so never zero: a block handed out twice would fail the
                // zero check or lose its owner's mark. The first 8 bytes are left alone.
                std::fill(object + 8, object + 32, static_cast<char>(t + 1));
                blocks[t].push_back(object);
                bool isCopy = true;
                void* data = QV_VCC_AcquireRawData(object, &isCopy);
                QV_VCC_ReleaseRawData(object, data, isCopy);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
    }
    // Order matters in an argument list, so A, B and B, A count separately, giving 16 instances.
    EXPECT_EQ(std::set<TypeInfo*>(seen[0].begin(), seen[0].end()).size(), 16u);
    std::set<void*> all;
    for (int t = 0; t < kThreads; ++t) {
        for (void* block : blocks[t]) {
            EXPECT_EQ(static_cast<char*>(block)[31], static_cast<char>(t + 1));
            all.insert(block);
        }
    }
    // 8 * 500 = 4000 addresses, none repeated.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds));
    EXPECT_EQ(QvStandIn_PinnedRawDataCount(), pinsBefore);
}

} // namespace
