// The open-addressing indexes of the diff: first position wins, growth keeps every entry,
// a reset scratch index forgets its keys, and the address set iterates in insertion order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tools/qvcompat/diff/flat_index.h"

namespace {

using Quorvel::AST::Decl;
using Quorvel::AST::VarDecl;

TEST(FlatIndexTest, KeepsTheFirstPositionOfAKeyAcrossGrowth)
{
    FlatIndex<std::uint64_t> index;
    EXPECT_EQ(index.Find(1), FlatIndex<std::uint64_t>::NONE) << "an index never reset";
    index.Reset(2);
    // Keys that share low and high bits, and zero, which is no free-slot marker.
    std::vector<std::uint64_t> keys = {0, 1, 1ULL << 32, 1ULL << 63, 0xFFFFFFFFFFFFFFFFULL};
    for (std::uint64_t i = 0; i < 1000; ++i) {
        keys.push_back(i * 4096);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto expected = static_cast<std::uint32_t>(i);
        if (i > 4 && keys[i] == 0) {
            expected = 0;
        }
        EXPECT_EQ(index.Insert(keys[i], static_cast<std::uint32_t>(i)), expected) << keys[i];
    }
    EXPECT_EQ(index.Size(), keys.size() - 1) << "0 came twice";
    EXPECT_EQ(index.Find(0), 0u);
    EXPECT_EQ(index.Find(1ULL << 63), 3u);
    EXPECT_EQ(index.Find(4096 * 999), keys.size() - 1);
    EXPECT_EQ(index.Find(4096 * 1000), FlatIndex<std::uint64_t>::NONE);
}

TEST(FlatIndexTest, ResetForgetsEveryKey)
{
    FlatIndex<const void*> index;
    int a = 0;
    int b = 0;
    index.Reset(1000);
    index.Insert(&a, 7);
    index.Reset(1);
    EXPECT_EQ(index.Find(&a), FlatIndex<const void*>::NONE);
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Insert(&b, 3), 3u);
    EXPECT_EQ(index.Insert(&b, 4), 3u);
    EXPECT_EQ(index.Find(&b), 3u);
}

TEST(DeclAddressSetTest, InsertsOnceAndIteratesInInsertionOrder)
{
    std::vector<std::unique_ptr<VarDecl>> decls;
    for (int i = 0; i < 300; ++i) {
        decls.push_back(std::make_unique<VarDecl>());
    }
    DeclAddressSet set;
    EXPECT_EQ(set.count(decls[0].get()), 0u) << "an empty set";
    EXPECT_EQ(set.count(nullptr), 0u);
    set.reserve(4);
    std::vector<Decl*> order;
    // Backwards, then every other one again: the repeats are refused.
    for (int i = 299; i >= 0; --i) {
        EXPECT_TRUE(set.insert(decls[i].get()));
        order.push_back(decls[i].get());
        if (i == 150) {
            set.reserve(1000);
        }
    }
    for (int i = 0; i < 300; i += 2) {
        EXPECT_FALSE(set.insert(decls[i].get()));
    }
    EXPECT_EQ(set.size(), 300u);
    EXPECT_FALSE(set.empty());
    std::vector<Decl*> iterated;
    for (const auto& decl : set) {
        iterated.push_back(decl.get());
    }
    EXPECT_EQ(iterated, order);
    VarDecl outside;
    EXPECT_EQ(set.count(&outside), 0u);
    EXPECT_EQ(set.count(decls[123].get()), 1u);
    EXPECT_EQ(set.count(nullptr), 0u);
}

} // namespace
