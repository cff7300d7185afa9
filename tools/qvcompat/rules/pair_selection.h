// The selection of modified declaration pairs that the member and inheritance rules share: the
// pairs of one kind, in the modified set's order, whose declarations are visible outside the
// module and, where asked, GLOBAL. Walks the Diff's view; copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "quorvel/ast/ast_kind.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"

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

// Calls visit(old, new) for every modified pair of `kind` that passes `test`, passing over the
// pairs that kept all of `unchanged` (PairUnchanged bits; 0: none) unchanged: a rule that can
// only fail on a change of those parts would pass them, and it need not read their nodes. A
// visitor that takes a third argument gets the old declaration's member view (Diff::PairMembers,
// found without a search).
template <typename Visit>
void ForEachSelectedPair(const Diff& diff, Quorvel::AST::ASTKind kind, PairTest test, std::uint8_t unchanged,
                         Visit visit)
{
    using Quorvel::Ptr;
    using Quorvel::AST::Decl;
    const bool oldGlobal = test == PairTest::GLOBAL_OLD || test == PairTest::GLOBAL_BOTH ||
        test == PairTest::GLOBAL_OLD_ONLY;
    const bool newGlobal = test == PairTest::GLOBAL_BOTH;
    const bool newIgnored = test == PairTest::OLD_ONLY || test == PairTest::GLOBAL_OLD_ONLY;
    const auto pairs = diff.ModifiedPairs(kind);
    const auto kept = diff.ModifiedPairsUnchanged(kind);
    auto call = [&](std::size_t i, Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
        if constexpr (std::is_invocable_v<Visit&, Ptr<Decl>, Ptr<Decl>, const MemberDiffView&>) {
            visit(oldDecl, newDecl, diff.PairMembers(kind, i));
        } else {
            visit(oldDecl, newDecl);
        }
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (unchanged != 0 && (kept[i] & unchanged) == unchanged) {
            continue;
        }
        const auto& [oldDecl, newDecl] = pairs[i];
        if ((oldGlobal && !IsGlobalDecl(oldDecl)) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        if (newIgnored) {
            call(i, oldDecl, Ptr<Decl>());
            continue;
        }
        if (!newDecl || newDecl->astKind != kind || (newGlobal && !IsGlobalDecl(newDecl)) ||
            !diff.IsVisibleOutsideModule(newDecl)) {
            continue;
        }
        call(i, oldDecl, newDecl);
    }
}
