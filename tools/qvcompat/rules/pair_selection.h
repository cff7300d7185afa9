// The selection of modified declaration pairs that the member and inheritance rules share: the
// pairs of one kind, in the modified set's order, whose declarations are visible outside the
// module and, where asked, GLOBAL. Walks the Diff's view; copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>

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
};

// Calls visit(old, new) for every modified pair of `kind` that passes `test`, passing over the
// pairs that kept all of `unchanged` (PairUnchanged bits; 0: none) unchanged: a rule that can
// only fail on a change of those parts would pass them, and it need not read their nodes.
template <typename Visit>
void ForEachSelectedPair(const Diff& diff, Quorvel::AST::ASTKind kind, PairTest test, std::uint8_t unchanged,
                         Visit visit)
{
    const bool oldGlobal = test == PairTest::GLOBAL_OLD || test == PairTest::GLOBAL_BOTH;
    const bool newGlobal = test == PairTest::GLOBAL_BOTH;
    const auto pairs = diff.ModifiedPairs(kind);
    const auto kept = diff.ModifiedPairsUnchanged(kind);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (unchanged != 0 && (kept[i] & unchanged) == unchanged) {
            continue;
        }
        const auto& [oldDecl, newDecl] = pairs[i];
        if ((oldGlobal && !IsGlobalDecl(oldDecl)) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        if (test == PairTest::OLD_ONLY) {
            visit(oldDecl, Quorvel::Ptr<Quorvel::AST::Decl>());
            continue;
        }
        if (!newDecl || newDecl->astKind != kind || (newGlobal && !IsGlobalDecl(newDecl)) ||
            !diff.IsVisibleOutsideModule(newDecl)) {
            continue;
        }
        visit(oldDecl, newDecl);
    }
}
