// The walks over modified declaration pairs that the rule families share: the pairs of one kind,
// in the modified set's order, filtered on each side as a rule states, with what the Diff keeps of
// each pair (the visibility of both declarations, the parts kept unchanged). Reads the Diff's
// views; copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "quorvel/ast/ast_kind.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"

// What a side's declaration must be visible through.
enum class Reach {
    // Not tested.
    ANY,
    // Visible outside the module.
    VISIBLE,
    // Visible outside the module, or carrying attribute 21.
    VISIBLE_OR_ATTRIBUTE_21,
};

// The tests one side of a pair passes.
struct SideTest {
    // Of the walked kind (the old side always is).
    bool kind = true;
    // Carries GLOBAL.
    bool global = false;
    Reach reach = Reach::ANY;
};

// The side tests the rules use.
inline constexpr SideTest SIDE_ANY{.kind = false};
inline constexpr SideTest SIDE_OF_KIND{};
inline constexpr SideTest SIDE_GLOBAL{.global = true};
inline constexpr SideTest SIDE_VISIBLE{.reach = Reach::VISIBLE};
inline constexpr SideTest SIDE_GLOBAL_VISIBLE{.global = true, .reach = Reach::VISIBLE};
inline constexpr SideTest SIDE_GLOBAL_VISIBLE_OR_21{.global = true, .reach = Reach::VISIBLE_OR_ATTRIBUTE_21};

// Whether a side's declaration passes `test`; `visible` is its visibility outside the module.
inline bool PassesSideTest(Quorvel::AST::ASTKind kind, const SideTest& test, Quorvel::Ptr<Quorvel::AST::Decl> decl,
                           bool visible)
{
    if ((test.kind && !(decl && decl->astKind == kind)) || (test.global && !IsGlobalDecl(decl))) {
        return false;
    }
    switch (test.reach) {
        case Reach::ANY: return true;
        case Reach::VISIBLE: return visible;
        case Reach::VISIBLE_OR_ATTRIBUTE_21: return visible || HasAttribute21(decl);
    }
    return false;
}

// What the Diff keeps of a modified pair besides its declarations.
struct PairFacts {
    PairVisibility visible;
    // PairUnchanged bits.
    std::uint8_t unchanged = 0;

    // The old declaration's member view (Diff::PairMembers): found without a search.
    MemberDiffView Members() const { return diff->PairMembers(kind, index); }

    const Diff* diff = nullptr;
    Quorvel::AST::ASTKind kind{};
    std::size_t index = 0;
};

// The declarations of a large package lie far apart in memory, so a walk that reads them one
// after another would wait for memory at every pair. The walk asks for the records of both
// declarations PREFETCH_DISTANCE pairs ahead while it works on the current one.
inline constexpr std::size_t PREFETCH_DISTANCE = 8;
// The declaration record (attributes, annotations, const and var flags, body, constructor list).
inline constexpr std::size_t DECL_BYTES = 320;

inline void PrefetchRecord(const Quorvel::AST::Decl* decl)
{
    constexpr std::size_t LINE = 64;
    for (std::size_t offset = 0; offset < DECL_BYTES; offset += LINE) {
        __builtin_prefetch(reinterpret_cast<const char*>(decl) + offset);
    }
}

// Calls visit(old, new) for every modified pair whose old declaration has `kind`, in the modified
// set's order, when the old one passes `oldTest` and the new one `newTest`; a visit that takes a
// third argument gets the pair's PairFacts. Pairs that kept all of `skipUnchanged` (PairUnchanged
// bits; 0: none) unchanged are passed over without reading them: a rule that can only fail on a
// change of those parts would pass them.
template <typename Visit>
void ForEachModifiedPair(const Diff& diff, Quorvel::AST::ASTKind kind, const SideTest& oldTest, const SideTest& newTest,
                         Visit visit, std::uint8_t skipUnchanged = 0)
{
    using Quorvel::Ptr;
    using Quorvel::AST::Decl;
    const std::span<const DeclPtrPair> pairs = diff.ModifiedPairs(kind);
    const std::span<const PairVisibility> visibility = diff.ModifiedPairVisibility(kind);
    const std::span<const std::uint8_t> unchanged = diff.ModifiedPairsUnchanged(kind);
    auto skipped = [&](std::size_t i) { return skipUnchanged != 0 && (unchanged[i] & skipUnchanged) == skipUnchanged; };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i + PREFETCH_DISTANCE < pairs.size() && !skipped(i + PREFETCH_DISTANCE)) {
            PrefetchRecord(pairs[i + PREFETCH_DISTANCE].first.get());
            PrefetchRecord(pairs[i + PREFETCH_DISTANCE].second.get());
        }
        if (skipped(i)) {
            continue;
        }
        const auto& [oldDecl, newDecl] = pairs[i];
        const PairVisibility visible = visibility[i];
        if (!PassesSideTest(kind, oldTest, oldDecl, visible.oldVisible) ||
            !PassesSideTest(kind, newTest, newDecl, visible.newVisible)) {
            continue;
        }
        if constexpr (std::is_invocable_v<Visit&, Ptr<Decl>, Ptr<Decl>, const PairFacts&>) {
            visit(oldDecl, newDecl, PairFacts{visible, unchanged[i], &diff, kind, i});
        } else {
            visit(oldDecl, newDecl);
        }
    }
}

// The parts a kept top-level declaration keeps unchanged when every check of a rule that reads
// only its head (attributes, const flag, @Frozen, @Deprecated, visibility) passes on it.
inline constexpr std::uint8_t UNCHANGED_DECLARATION = PairUnchanged::DECLARATION;
// The same for a rule on top-level functions or variables that reads only their signature
// (parameters, return or variable type, body hash, var flag, initial value).
inline constexpr std::uint8_t UNCHANGED_SIGNATURE = PairUnchanged::SIGNATURE;

// The selections of the member and inheritance rules.
enum class PairTest {
    // Both of the kind and visible.
    VISIBLE,
    // Both of the kind and visible; the old one also GLOBAL.
    GLOBAL_OLD,
    // Both of the kind, GLOBAL and visible.
    GLOBAL_BOTH,
    // The old one of the kind and visible; the new one is not looked at (passed as null).
    OLD_ONLY,
    // The old one of the kind, GLOBAL and visible; the new one is not looked at (passed as null).
    GLOBAL_OLD_ONLY,
};

// The parts a pair keeps unchanged when every check of the member rules on its kept members
// passes and it has neither deleted nor added members: those rules pass it over.
inline constexpr std::uint8_t UNCHANGED_MEMBER_SIGNATURES = PairUnchanged::MEMBERS | PairUnchanged::MEMBER_SIGNATURES;

// ForEachModifiedPair with the side tests of `test`, passing over the pairs that kept all of
// `unchanged` unchanged. A visitor that takes a third argument gets the old declaration's member
// view (Diff::PairMembers, found without a search).
template <typename Visit>
void ForEachSelectedPair(const Diff& diff, Quorvel::AST::ASTKind kind, PairTest test, std::uint8_t unchanged,
                         Visit visit)
{
    using Quorvel::Ptr;
    using Quorvel::AST::Decl;
    const bool newIgnored = test == PairTest::OLD_ONLY || test == PairTest::GLOBAL_OLD_ONLY;
    const SideTest oldTest{.global = test == PairTest::GLOBAL_OLD || test == PairTest::GLOBAL_BOTH ||
                               test == PairTest::GLOBAL_OLD_ONLY,
                           .reach = Reach::VISIBLE};
    const SideTest newTest = newIgnored ? SIDE_ANY
                                        : SideTest{.global = test == PairTest::GLOBAL_BOTH, .reach = Reach::VISIBLE};
    ForEachModifiedPair(
        diff, kind, oldTest, newTest,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl, const PairFacts& facts) {
            const Ptr<Decl> passedNew = newIgnored ? Ptr<Decl>() : newDecl;
            if constexpr (std::is_invocable_v<Visit&, Ptr<Decl>, Ptr<Decl>, const MemberDiffView&>) {
                visit(oldDecl, passedNew, facts.Members());
            } else {
                visit(oldDecl, passedNew);
            }
        },
        unchanged);
}
