// Function signatures: the parameters of top-level functions, kept or deleted and added again under
// the same name, and the return types of kept ones.
#include <algorithm>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/rules/added_index.h"
#include "tools/qvcompat/rules/declaration_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/param_comparers.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::Ty;

bool ContainsDecl(const std::vector<Ptr<Decl>>& list, Ptr<Decl> decl)
{
    return std::find(list.begin(), list.end(), decl) != list.end();
}

bool CheckGlobalFuncParams(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    // Same-named pairs: each added function is compared with a deleted one until one of them is
    // taken as the deleted one's reordered form; a taken function is not compared again.
    std::vector<Ptr<Decl>> matched;
    // The added functions by raw name, each list in the added set's order: the same candidates, in
    // the same order, as a scan of the whole added set testing IsSameIdentifier. The added side is
    // tested for nothing else (neither GLOBAL nor visibility).
    const AddedIndex byName = IndexAdded(diff, IsFuncDecl, RawNameKey);
    for (const Ptr<Decl>& oldFunc : diff.deletedDecls) {
        if (!IsFuncDecl(oldFunc) || !diff.IsVisibleOutsideModule(oldFunc)) {
            continue;
        }
        const auto* candidates = byName.Find(RawNameKey(*oldFunc));
        if (candidates == nullptr) {
            continue;
        }
        for (const Ptr<Decl>& newFunc : *candidates) {
            if (ContainsDecl(matched, newFunc)) {
                continue;
            }
            const DeclPair pair{oldFunc, newFunc};
            if (CheckParamOrder(dsl, logger, self, result, pair)) {
                matched.push_back(newFunc);
                break;
            }
            CheckParams(dsl, logger, self, result, pair);
        }
    }
    ForEachModifiedPair(
        diff, ASTKind::FUNC_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL,
        [&](Ptr<Decl> oldFunc, Ptr<Decl> newFunc) {
            const DeclPair pair{oldFunc, newFunc};
            if (!CheckParamOrder(dsl, logger, self, result, pair)) {
                CheckParams(dsl, logger, self, result, pair);
            }
        },
        UNCHANGED_SIGNATURE);
    return result;
}

bool CheckGlobalFuncReturnType(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::FUNC_DECL, SIDE_GLOBAL_VISIBLE, {.kind = false, .reach = Reach::VISIBLE},
        [&](Ptr<Decl> oldFunc, Ptr<Decl> newFunc) {
            Ty* oldTy = GetReturnTy(oldFunc).get();
            Ty* newTy = GetReturnTy(newFunc).get();
            if (dsl.IsSameType(oldTy, newTy)) {
                return;
            }
            // The new return type is a subtype of the old one.
            const bool narrowed = dsl.IsSuperTypeOf(oldTy, newTy);
            checks.Check(RuleId::FuncReturnTypeChangedNotSubtype, {oldFunc, newFunc}, narrowed);
            checks.Check(RuleId::FuncReturnTypeChangedClassOrInterfaceTypes, {oldFunc, newFunc},
                         !narrowed || (IsClassLikeTy(oldTy) && IsClassLikeTy(newTy)));
        },
        UNCHANGED_SIGNATURE);
    return checks.Result();
}
