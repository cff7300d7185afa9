// The terms in which the member rules compare an old member with its new counterpart (an attribute
// added or deleted, const added or deleted, a strict deprecation added, @Frozen deleted).
#pragma once

#include "quorvel/ast/attribute.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/rules/rule_check.h"

// An old member and its new counterpart. "Added" means the new one carries what the old one does
// not, "deleted" the reverse; an empty attribute set carries nothing.
struct MemberChange {
    Quorvel::Ptr<Quorvel::AST::Decl> before;
    Quorvel::Ptr<Quorvel::AST::Decl> after;

    bool Added(Quorvel::AST::Attribute attr) const { return !HasAttribute(before, attr) && HasAttribute(after, attr); }
    bool Deleted(Quorvel::AST::Attribute attr) const
    {
        return HasAttribute(before, attr) && !HasAttribute(after, attr);
    }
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
