// The method-table cache: each receiver type gets its own table whatever the slots it shares,
// receivers without a table stay uncached, and concurrent callers see only their own type's table.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "std/core/mtable_cache.h"
#include "std/core/object.h"

namespace MTableCacheTests {
namespace {

using Quorvel::Core::MTableCache;
using VorneRuntime::MTableEntry;
using VorneRuntime::TypeInfo;
using VorneRuntime::TypeKind;

// Class records, each with one entry for the interface whose function vector is its own.
struct Records {
    static constexpr int kTypes = 100;
    TypeInfo interfaceType{};
    TypeInfo types[kTypes]{};
    TypeInfo withoutTable{};
    void* functions[kTypes][1]{};
    MTableEntry entries[kTypes]{};
    const MTableEntry* lists[kTypes][2]{};

    Records()
    {
        interfaceType.kind = TypeKind::Interface;
        withoutTable.kind = TypeKind::Class;
        for (int i = 0; i < kTypes; ++i) {
            functions[i][0] = &functions[i];
            entries[i].functionCount = 1;
            entries[i].extendedType = &types[i];
            entries[i].interfaceType = &interfaceType;
            entries[i].functions = functions[i];
            lists[i][0] = &entries[i];
            types[i].kind = TypeKind::Class;
            types[i].extensions = lists[i];
        }
    }
};

TEST(MTableCache, EveryTypeFindsItsOwnTableThroughSharedSlots)
{
    Records records;
    MTableCache cache;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < Records::kTypes; ++i) {
            const int t = (i * 37 + round) % Records::kTypes;
            ASSERT_EQ(cache.Find(&records.types[t], &records.interfaceType), records.functions[t]) << t;
        }
    }
    EXPECT_EQ(cache.Find(&records.withoutTable, &records.interfaceType), nullptr);
    EXPECT_EQ(cache.Find(&records.withoutTable, &records.interfaceType), nullptr) << "not cached as found";
}

TEST(MTableCache, ConcurrentCallersSeeTheirOwnTypesTable)
{
    Records records;
    MTableCache cache;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 20000; ++i) {
                const int t = (i * 7 + w * 13) % Records::kTypes;
                if (cache.Find(&records.types[t], &records.interfaceType) != records.functions[t]) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace MTableCacheTests
