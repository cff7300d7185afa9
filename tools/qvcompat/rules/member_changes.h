// What the member rules share: the selection of the modified type pairs they walk, and the terms
// in which they compare an old member with its new counterpart (an attribute added or deleted,
// const added or deleted, a strict deprecation added, @Frozen deleted).
#pragma once

#include <cstddef>

#include "quorvel/ast/ast_kind.h"
#include "quorvel/ast/attribute.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/rule_check.h"

// What a modified type pair must pass to be walked. The old declaration is always visible.
enum class TypePairTest {
    // The old one visible; the new one is not looked at.
    OLD_VISIBLE,
    // The old one GLOBAL and visible; the new one is not looked at.
    OLD_GLOBAL_VISIBLE,
    // Both visible.
    BOTH_VISIBLE,
    // Both GLOBAL and visible.
    BOTH_GLOBAL_VISIBLE,
};

// Calls visit(old, new, members of old) for every modified pair whose old declaration has `kind`,
// in the order of the modified set, that passes `test`. Reads the Diff's views; copies nothing.
template <typename Visit> void ForEachTypePair(const Diff& diff, Quorvel::AST::ASTKind kind, TypePairTest test, Visit visit)
{
    const bool global = test == TypePairTest::OLD_GLOBAL_VISIBLE || test == TypePairTest::BOTH_GLOBAL_VISIBLE;
    const bool newTested = test == TypePairTest::BOTH_VISIBLE || test == TypePairTest::BOTH_GLOBAL_VISIBLE;
    const auto pairs = diff.ModifiedPairs(kind);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [oldDecl, newDecl] = pairs[i];
        if ((global && !IsGlobalDecl(oldDecl)) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        if (newTested && ((global && !IsGlobalDecl(newDecl)) || !diff.IsVisibleOutsideModule(newDecl))) {
            continue;
        }
        visit(oldDecl, newDecl, diff.PairMembers(kind, i));
    }
}

// An old member and its new counterpart. "Added" means the new one carries what the old one does
// not, "deleted" the reverse; an empty attribute set carries nothing.
struct MemberChange {
    Quorvel::Ptr<Quorvel::AST::Decl> before;
    Quorvel::Ptr<Quorvel::AST::Decl> after;

    bool Added(Quorvel::AST::Attribute attr) const { return !HasAttribute(before, attr) && HasAttribute(after, attr); }
    bool Deleted(Quorvel::AST::Attribute attr) const { return HasAttribute(before, attr) && !HasAttribute(after, attr); }
    bool ConstAdded() const { return !IsConstDecl(before) && IsConstDecl(after); }
    bool ConstDeleted() const { return IsConstDecl(before) && !IsConstDecl(after); }
    // Exactly one of the two is const.
    bool ConstChanged() const { return IsConstDecl(before) != IsConstDecl(after); }
    bool NeitherStatic() const { return !IsStaticDecl(before) && !IsStaticDecl(after); }
    // The new one is deprecated with strict set, the old one is not both.
    bool StrictDeprecationAdded() const
    {
        const auto [oldStrict, oldDeprecated] = GetDeprecation(before);
        const auto [newStrict, newDeprecated] = GetDeprecation(after);
        return newStrict && newDeprecated && !(oldStrict && oldDeprecated);
    }
    bool FrozenDeleted() const { return HasFrozenAnnotation(before) && !HasFrozenAnnotation(after); }
    // Both have the same body hash (rule 19 compares them when both are const or @Frozen).
    bool SameBody() const { return GetBodyHash(before) == GetBodyHash(after); }
    // One check of the pair: reported with the nodes {old, new}.
    void Check(RuleChecks& checks, RuleId id, bool passed) const { checks.Check(id, {before, after}, passed); }
};
