// The shared parameter, return-type and accessor comparers.
#include "tools/qvcompat/rules/param_comparers.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::FuncParam;
using Quorvel::AST::Node;
using Quorvel::AST::PropDecl;
using Quorvel::AST::Ty;

namespace {

// An instance function of a class that subclasses may override: OPEN, neither STATIC nor a
// constructor.
bool IsOpenClassInstanceFunc(Ptr<const Decl> func)
{
    return func && IsClassDecl(func->outerDecl) && IsOpenDecl(func) && !IsStaticDecl(func) &&
        !HasAttribute(func, Attribute::CONSTRUCTOR);
}

bool IsClassOrInterfaceTy(const Ty* ty)
{
    return ty != nullptr && (ty->IsClass() || ty->IsInterface());
}

// The text a parameter is recognised by among the moved ones: its name and its type.
std::string ParamKey(Ptr<const FuncParam> param)
{
    // The type is part of the key so that a move means name and type went together. Old (a: T, b:
    // U) and new (b: U, a: T) give the same keys, while new (b: T, a: U) does not.
    return GetParamName(param) + Ty::ToString(GetTy(param).get());
}

// The parameters of a function's first list (HasSameParamCount held for it).
const std::vector<Quorvel::OwnedPtr<FuncParam>>& FirstParams(Ptr<const Decl> func)
{
    return Quorvel::AST::NodeAs<Quorvel::AST::FuncDecl>(func.get())->funcBody->paramLists.front()->params;
}

// Calls visit(p, q) for every position of the first lists where both functions have a parameter.
// Only for a pair whose first lists have the same length (HasSameParamCount): the positions below
// GetParamCount(old) at which GetParam gives a parameter on both sides are then exactly these.
template <typename Visit>
void ForEachParamPair(const DeclPair& pair, Visit visit)
{
    const auto& oldParams = FirstParams(pair.oldDecl);
    const auto& newParams = FirstParams(pair.newDecl);
    // The new list is indexed under the old list's bound, so a shorter new list would be read past
    // its end.
    for (std::size_t i = 0; i < oldParams.size(); ++i) {
        Ptr<FuncParam> p = oldParams[i];
        Ptr<FuncParam> q = newParams[i];
        if (p && q) {
            visit(p, q);
        }
    }
}

// GetParamName(p) == GetParamName(q), without building the texts where the raw flags agree.
bool SameParamName(Ptr<const FuncParam> p, Ptr<const FuncParam> q)
{
    return IsSameRawText(p->identifier, q->identifier);
}

} // namespace

bool CheckParamOrder(Dsl& dsl, Logger& logger, const Checker&, bool& result, const DeclPair& pair)
{
    // Returning false sends the caller on to CheckParams, which reports the changed count.
    if (!HasSameParamCount(pair.oldDecl, pair.newDecl)) {
        return false;
    }
    // A position counts as moved when its new parameter (named or unnamed) has another name. Only
    // then can the kind of parameter have been reordered, and only then are its sets compared.
    bool namedMoved = false;
    bool unnamedMoved = false;
    ForEachParamPair(pair, [&](Ptr<FuncParam> p, Ptr<FuncParam> q) {
        // The new parameter's kind picks the flag, and a flag once set stays set for the remaining
        // positions.
        bool& moved = IsNamedParam(q) ? namedMoved : unnamedMoved;
        moved = moved || !SameParamName(p, q);
    });
    // With all names in place there is nothing to reorder, and the function leaves before building
    // any key text or set.
    if (!namedMoved && !unnamedMoved) {
        return false;
    }
    std::set<std::string> oldNamed;
    std::set<std::string> oldUnnamed;
    std::set<std::string> newNamed;
    std::set<std::string> newUnnamed;
    // Each side is sorted by its own kind. A parameter that went from named to unnamed lands in
    // different sets on the two sides, so the sets differ and it does not pass for a move.
    ForEachParamPair(pair, [&](Ptr<FuncParam> p, Ptr<FuncParam> q) {
        (IsNamedParam(p) ? oldNamed : oldUnnamed).insert(ParamKey(p));
        (IsNamedParam(q) ? newNamed : newUnnamed).insert(ParamKey(q));
    });
    RuleChecks checks(dsl, logger);
    bool found = false;
    // Equal sets tell a move from a rename. Unnamed (a: T, b: T) turned into (b: T, a: T) moves
    // position 0 and keeps both keys, so the order is reported. Turned into (c: T, b: T), it also
    // sets the flag, but the sets differ and CheckParams gets the pair.
    if (namedMoved && oldNamed == newNamed) {
        found = true;
        checks.Check(RuleId::FuncNamedParamOrderChanged, {pair.oldDecl, pair.newDecl}, false);
    }
    // Not an else: a function whose named and unnamed parameters were both moved gets both
    // reports.
    if (unnamedMoved && oldUnnamed == newUnnamed) {
        found = true;
        checks.Check(RuleId::FuncUnnamedParamOrderChanged, {pair.oldDecl, pair.newDecl}, false);
    }
    result = result && checks.Result();
    return found;
}

void CheckParams(Dsl& dsl, Logger& logger, const Checker&, bool& result, const DeclPair& pair)
{
    RuleChecks checks(dsl, logger);
    const Ptr<Decl> oldFunc = pair.oldDecl;
    const Ptr<Decl> newFunc = pair.newDecl;
    const bool sameCount = HasSameParamCount(oldFunc, newFunc);
    checks.Check(RuleId::FuncParamCountChanged, {oldFunc, newFunc}, sameCount);
    // The position walk needs lists of equal length, so after a count change the count report
    // stands alone.
    if (sameCount) {
        ForEachParamPair(pair, [&](Ptr<FuncParam> p, Ptr<FuncParam> q) {
            const bool sameName = SameParamName(p, q);
            const bool sameType = dsl.IsSameType(GetTy(p).get(), GetTy(q).get());
            const bool named = IsNamedParam(p);
            const bool newNamed = IsNamedParam(q);
            // The old parameter's kind selects the rules. A new name fails only for a named
            // parameter; for an unnamed one it merely steers the default value and type checks
            // below.
            if (named) {
                checks.Check(RuleId::NamedParamMadeUnnamed, {oldFunc, newFunc, p, q}, newNamed);
                checks.Check(RuleId::NamedParamRenamed, {oldFunc, newFunc, p, q}, sameName);
                // A default value may be added or kept, but not dropped.
                checks.Check(RuleId::NamedParamDefaultValueDeleted, {oldFunc, newFunc, p, q},
                             !HasDefaultValue(p) || HasDefaultValue(q));
            } else {
                checks.Check(RuleId::UnnamedParamMadeNamed, {oldFunc, newFunc, p, q}, !newNamed);
            }
            const bool bothMember = IsMemberVarParam(p) && IsMemberVarParam(q);
            // Default values are compared only where name and type both held; otherwise the
            // position may hold a different parameter.
            if (sameType && sameName) {
                if (HasDefaultValue(p) && HasDefaultValue(q) && AreBothConstOrFrozen(oldFunc, newFunc)) {
                    checks.Check(RuleId::ConstOrFrozenFuncParamDefaultValueChanged, {p, q},
                                 GetBodyHash(p) == GetBodyHash(q));
                }
                // The outer declaration is tested before it is dereferenced, as a function need
                // not have one.
                if (bothMember && !HasDefaultValue(p) && HasDefaultValue(q) && oldFunc->outerDecl &&
                    dsl.HasConstOrFrozenInit(*oldFunc->outerDecl)) {
                    checks.Check(RuleId::ConstOrFrozenFuncParamDefaultValueAdded, {p, q}, false);
                }
            }
            // Parameters that are member variables on both sides are judged here alone and skip
            // the three type rules below. A changed type fails only under an unchanged name; a
            // type changed together with the name passes this check.
            if (bothMember) {
                checks.Check(RuleId::CtorParamTypeChanged, {oldFunc, newFunc, p, q}, sameType || !sameName);
            } else if (!sameType && named == newNamed) {
                // When a parameter switched between named and unnamed, the check for that has
                // already failed, so its type change is not reported as well.
                if (IsOpenClassInstanceFunc(oldFunc)) {
                    checks.Check(RuleId::OpenFuncParamTypeChanged, {oldFunc, newFunc, p, q}, false);
                } else if (dsl.IsSuperTypeOf(GetTy(q).get(), GetTy(p).get())) {
                    // The new type comes first: the question is whether the parameter was widened.
                    // With Base a supertype of Derived, Derived to Base takes this branch and Base
                    // to Derived takes the next.
                    checks.Check(RuleId::FuncParamTypeChangedAbiOnly, {oldFunc, newFunc, p, q}, false);
                } else {
                    checks.Check(RuleId::FuncParamTypeChangedNotParentType, {oldFunc, newFunc, p, q}, false);
                }
            }
        });
    }
    result = result && checks.Result();
}

void CheckReturnType(Dsl& dsl, Logger& logger, bool& result, const DeclPair& pair)
{
    const Ptr<Decl> oldFunc = pair.oldDecl;
    const Ptr<Decl> newFunc = pair.newDecl;
    if (HasAttribute(oldFunc, Attribute::CONSTRUCTOR) || HasAttribute(oldFunc, Attribute::ENUM_CONSTRUCTOR)) {
        return;
    }
    Ty* oldTy = GetReturnTy(oldFunc).get();
    Ty* newTy = GetReturnTy(newFunc).get();
    // Equal types leave `result` as the caller passed it.
    if (dsl.IsSameType(oldTy, newTy)) {
        return;
    }
    RuleChecks checks(dsl, logger);
    // Any change fails for an open function, a narrowed type included, and the two checks below do
    // not run.
    if (IsOpenClassInstanceFunc(oldFunc)) {
        checks.Check(RuleId::OpenFuncReturnTypeChanged, {oldFunc, newFunc}, false);
    } else {
        // The old type comes first here, the reverse of the parameter test, because a return type
        // may narrow. Base to Derived gives true, Derived to Base false.
        const bool narrowed = dsl.IsSuperTypeOf(oldTy, newTy);
        checks.Check(RuleId::FuncReturnTypeChangedNotSubtype, {oldFunc, newFunc}, narrowed);
        // Reached with a type that was not narrowed, this passes, since the check above has failed
        // already. A narrowed type fails here unless both types are classes or interfaces, so one
        // change gives at most one report.
        checks.Check(RuleId::FuncReturnTypeChangedClassOrInterfaceTypes, {oldFunc, newFunc},
                     !narrowed || (IsClassOrInterfaceTy(oldTy) && IsClassOrInterfaceTy(newTy)));
    }
    result = result && checks.Result();
}

void CheckFrozenPropAccessors(Dsl& dsl, Logger& logger, bool& result, const DeclPair& pair)
{
    // The casts give null for anything but a property, so other kinds of pairs leave without a
    // check.
    const auto* oldProp = dynamic_cast<const PropDecl*>(pair.oldDecl.get());
    const auto* newProp = dynamic_cast<const PropDecl*>(pair.newDecl.get());
    if (oldProp == nullptr || newProp == nullptr || !HasFrozenAnnotation(oldProp) || !HasFrozenAnnotation(newProp)) {
        return;
    }
    RuleChecks checks(dsl, logger);
    // The loop runs over pointers to members, so getters and setters go through the same
    // comparison, getters first.
    for (auto accessors : {&PropDecl::getters, &PropDecl::setters}) {
        const auto& oldList = oldProp->*accessors;
        const auto& newList = newProp->*accessors;
        // front() needs a non-empty list, so an accessor present on just one side is not judged
        // here.
        if (!oldList.empty() && !newList.empty()) {
            checks.Check(RuleId::ConstOrFrozenFuncBodyChanged, {oldList.front(), newList.front()},
                         GetBodyHash(oldList.front()) == GetBodyHash(newList.front()));
        }
    }
    result = result && checks.Result();
}
