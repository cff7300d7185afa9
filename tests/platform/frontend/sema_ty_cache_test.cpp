// The type manager's flat instantiation cache: keys told apart by head, flag and every list
// element, through growth.
#include <vector>

#include <gtest/gtest.h>

#include "quorvel/ast/ty.h"
#include "quorvel/sema/ty_cache.h"

namespace {

using namespace Quorvel;
using AST::Ty;

// Distinct addresses to stand for types and heads; the cache never follows them.
Ty* Fake(std::vector<char>& area, std::size_t i)
{
    // The result is good for comparing only and must not be dereferenced. The same area and index
    // give the same pointer, so area must not be resized while such pointers are in use.
    return reinterpret_cast<Ty*>(area.data() + i);
}

TEST(TyCache, FindsWhatWasStoredUnderEachPartOfTheKey)
{
    std::vector<char> area(16);
    Ty* a = Fake(area, 1);
    Ty* b = Fake(area, 2);
    std::vector<Ty*> ab{a, b};
    std::vector<Ty*> ba{b, a};
    std::vector<Ty*> aba{a, b, a};
    TyCache cache;
    EXPECT_EQ(cache.Find({a, nullptr, 0, false}), nullptr);
    // A key is a head, a list given by pointer and length, and a flag. The six entries differ
    // pairwise in at least one of these, the order of the list included, and a null head is a
    // valid key too.
    cache.Insert({a, nullptr, 0, false}, Fake(area, 10));
    cache.Insert({a, nullptr, 0, true}, Fake(area, 11));
    cache.Insert({b, nullptr, 0, false}, Fake(area, 12));
    cache.Insert({a, ab.data(), ab.size(), false}, Fake(area, 13));
    cache.Insert({a, ba.data(), ba.size(), false}, Fake(area, 14));
    cache.Insert({nullptr, aba.data(), aba.size(), false}, Fake(area, 15));
    EXPECT_EQ(cache.Size(), 6u);
    EXPECT_EQ(cache.Find({a, nullptr, 0, false}), Fake(area, 10));
    EXPECT_EQ(cache.Find({a, nullptr, 0, true}), Fake(area, 11));
    EXPECT_EQ(cache.Find({b, nullptr, 0, false}), Fake(area, 12));
    // The key's list is compared by content, not by where it lives.
    std::vector<Ty*> abCopy = ab;
    EXPECT_EQ(cache.Find({a, abCopy.data(), abCopy.size(), false}), Fake(area, 13));
    EXPECT_EQ(cache.Find({a, ba.data(), ba.size(), false}), Fake(area, 14));
    EXPECT_EQ(cache.Find({nullptr, aba.data(), aba.size(), false}), Fake(area, 15));
    // Length 1 cuts the list down to {a}, which was never stored under head a; neither the empty
    // list nor {a, b} may answer for it.
    EXPECT_EQ(cache.Find({a, ab.data(), 1, false}), nullptr);
    EXPECT_EQ(cache.Find({b, ab.data(), ab.size(), false}), nullptr);
    EXPECT_EQ(cache.Find({a, ab.data(), ab.size(), true}), nullptr);
}

TEST(TyCache, KeepsEveryEntryWhileItGrows)
{
    constexpr std::size_t N = 5000;
    std::vector<char> area(N + 1);
    TyCache cache;
    std::vector<std::vector<Ty*>> lists;
    for (std::size_t i = 0; i < N; ++i) {
        // Lists have 0 to 3 elements, each list repeating one address. For i = 7 the key is head
        // 2, three times address 7 and flag false, and the value is address 8.
        lists.push_back(std::vector<Ty*>(i % 4, Fake(area, i)));
    }
    for (std::size_t i = 0; i < N; ++i) {
        cache.Insert({Fake(area, i / 3), lists[i].data(), lists[i].size(), i % 2 == 0}, Fake(area, i + 1));
    }
    // All N keys are distinct: non-empty lists differ in their element, and two empty ones are at
    // least 4 apart in i, so i / 3 gives them different heads.
    ASSERT_EQ(cache.Size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(cache.Find({Fake(area, i / 3), lists[i].data(), lists[i].size(), i % 2 == 0}), Fake(area, i + 1))
            << i;
    }
}

} // namespace
