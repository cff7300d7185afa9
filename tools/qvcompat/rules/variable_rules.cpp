// Kept top-level variables and functions: the type of a variable, the initial value of a const
// variable, the body of a const or @Frozen function.
#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/rules/declaration_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::NodeAs;
using Quorvel::AST::Ty;
using Quorvel::AST::VarDecl;

namespace {

// A const variable carrying attribute 5 (its value is part of the interface).
bool IsConstValue(Ptr<Decl> var)
{
    return IsConstDecl(var) && HasAttribute5(var);
}

} // namespace

bool CheckGlobalVarType(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::VAR_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL,
        [&](Ptr<Decl> oldVar, Ptr<Decl> newVar) {
            Ty* oldTy = GetTy(oldVar).get();
            Ty* newTy = GetTy(newVar).get();
            if (dsl.IsSameType(oldTy, newTy)) {
                return;
            }
            // The new type is a subtype of the old one. A null type (hand-made pairs) is class-like
            // for nothing.
            const bool narrowed = dsl.IsSuperTypeOf(oldTy, newTy);
            const bool classLike = IsClassLikeTy(oldTy) && IsClassLikeTy(newTy);
            checks.Check(RuleId::GlobalVarTypeChangedNotSubtype, {oldVar, newVar}, narrowed);
            checks.Check(RuleId::GlobalVarTypeChangedClassOrInterfaceTypes, {oldVar, newVar}, !narrowed || classLike);
        },
        UNCHANGED_SIGNATURE);
    return checks.Result();
}

bool CheckGlobalVarConstValue(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::VAR_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL,
        [&](Ptr<Decl> oldVar, Ptr<Decl> newVar) {
            if (IsConstValue(oldVar) && IsConstValue(newVar)) {
                checks.Check(RuleId::GlobalVarConstValueChanged, {oldVar, newVar},
                             dsl.IsSameInitValue(*NodeAs<VarDecl>(oldVar.get()), *NodeAs<VarDecl>(newVar.get())));
            }
        },
        UNCHANGED_SIGNATURE);
    return checks.Result();
}

bool CheckConstFuncBody(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::FUNC_DECL, SIDE_GLOBAL_VISIBLE, SIDE_ANY,
        [&](Ptr<Decl> oldFunc, Ptr<Decl> newFunc) {
            if (AreBothConstOrFrozen(oldFunc, newFunc)) {
                checks.Check(RuleId::ConstOrFrozenFuncBodyChanged, {oldFunc, newFunc},
                             GetBodyHash(oldFunc) == GetBodyHash(newFunc));
            }
        },
        UNCHANGED_SIGNATURE);
    return checks.Result();
}
