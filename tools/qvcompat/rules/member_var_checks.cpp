// The checks the member-variable rules share.
#include "tools/qvcompat/rules/member_var_checks.h"

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::Decl;
using Quorvel::AST::VarDecl;

std::vector<Ptr<Decl>> CollectMemberVars(Ptr<Decl> decl, bool excludeStatic)
{
    std::vector<Ptr<Decl>> vars;
    if (!decl) {
        return vars;
    }
    for (const auto& entry : MemberDecls(*decl)) {
        const Ptr<Decl> member = entry.get();
        // The kind is compared exactly, so a node with another astKind is left out even if its
        // class derives from VarDecl.
        if (member->astKind == Quorvel::AST::ASTKind::VAR_DECL && !(excludeStatic && IsStaticDecl(member))) {
            vars.push_back(member);
        }
    }
    return vars;
}

bool IsInstanceVar(Ptr<const Decl> decl)
{
    return IsVarDecl(decl) && !IsStaticDecl(decl);
}

bool IsStaticVar(Ptr<const Decl> decl)
{
    return IsVarDecl(decl) && IsStaticDecl(decl);
}

VarKind VarKindOf(Ptr<const Decl> decl)
{
    // Both a failed IsVarDecl test and a failed cast end as null here, so one check below covers
    // them.
    const auto* var = IsVarDecl(decl) ? Quorvel::AST::NodeAs<VarDecl>(decl.get()) : nullptr;
    if (var == nullptr) {
        return VarKind::OTHER;
    }
    // Const is tested before isVar, so a const variable yields CONST whatever isVar holds.
    if (var->IsConst()) {
        return VarKind::CONST;
    }
    return var->isVar ? VarKind::VAR : VarKind::LET;
}

bool AreVarModifiersCompatible(Ptr<const Decl> oldVar, Ptr<const Decl> newVar)
{
    const VarKind before = VarKindOf(oldVar);
    const VarKind after = VarKindOf(newVar);
    switch (before) {
        case VarKind::LET: return after == VarKind::LET || after == VarKind::VAR;
        case VarKind::VAR: return after == VarKind::VAR;
        case VarKind::CONST: return after == VarKind::CONST;
        // An old node that is no variable matches nothing, not even another OTHER.
        case VarKind::OTHER: return false;
    }
    return false;
}

bool InitialValueCheck::Passes(Ptr<Decl> oldVar, Ptr<Decl> newVar)
{
    // The optional tells "not yet looked up" from a stored false, so a negative answer is reused
    // too. The new owner is queried only if the old one qualifies.
    if (!ownersFrozen) {
        ownersFrozen = dsl.HasConstOrFrozenInit(oldOwner) && dsl.HasConstOrFrozenInit(newOwner);
    }
    if (!*ownersFrozen || IsNamedParam(oldVar) || IsMemberVarParam(oldVar)) {
        return true;
    }
    auto* before = Quorvel::AST::NodeAs<VarDecl>(oldVar.get());
    auto* after = Quorvel::AST::NodeAs<VarDecl>(newVar.get());
    // If either cast gives null there are no values to compare, and the check passes.
    return before == nullptr || after == nullptr || dsl.IsSameInitValue(*before, *after);
}

void CheckStaticVarType(RuleChecks& checks, const Dsl& dsl, Ptr<Decl> oldVar, Ptr<Decl> newVar, RuleId notSubtype,
                        RuleId classOrInterface)
{
    if (dsl.IsSameType(oldVar->ty, newVar->ty)) {
        return;
    }
    // At most one of the two rules fails. An unrelated new type fails only notSubtype, since
    // !narrowed satisfies the second check; a narrower type passes the first and can fail only
    // classOrInterface.
    const bool narrowed = dsl.IsSuperTypeOf(oldVar->ty, newVar->ty);
    checks.Check(notSubtype, {oldVar, newVar}, narrowed);
    checks.Check(classOrInterface, {oldVar, newVar},
                 !narrowed || (IsClassLikeTy(oldVar->ty) && IsClassLikeTy(newVar->ty)));
}

DeprecationChange CompareDeprecation(Ptr<const Decl> oldVar, Ptr<const Decl> newVar)
{
    const auto [oldStrict, oldDeprecated] = GetDeprecation(oldVar);
    const auto [newStrict, newDeprecated] = GetDeprecation(newVar);
    // The values follow the field order of DeprecationChange. Old {strict false, deprecated true}
    // against new {true, true} gives {true, false}; both can't be true, as they need opposite
    // values of oldDeprecated.
    return {oldDeprecated && newDeprecated && !oldStrict && newStrict, !oldDeprecated && newDeprecated && newStrict};
}
