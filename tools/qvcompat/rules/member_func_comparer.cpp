// The member-function comparer. It reads the member views of the Diff it is handed; nothing is
// copied per declaration pair.
#include "tools/qvcompat/rules/member_func_comparer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/rules/param_comparers.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::FuncParam;

namespace {

// Calls visit(p) for every member-variable parameter of the first list, in order, until visit
// answers true; whether it did.
template <typename Visit>
bool AnyMemberVarParam(Ptr<const Decl> ctor, Visit visit)
{
    const std::uint64_t count = GetParamCount(ctor);
    for (std::uint64_t i = 0; i < count; ++i) {
        Ptr<FuncParam> param = GetParam(ctor, i);
        if (IsMemberVarParam(param) && visit(param)) {
            return true;
        }
    }
    return false;
}

bool HasMemberVarParam(Ptr<const Decl> ctor)
{
    return AnyMemberVarParam(ctor, [](Ptr<FuncParam>) { return true; });
}

// The added constructor keeps every parameter of the deleted one (name and type, first list) and
// adds one more, last, named and with a default value.
bool AddsTrailingDefaultParam(const Dsl& dsl, Ptr<Decl> deleted, Ptr<Decl> added)
{
    const std::uint64_t count = GetParamCount(deleted);
    if (!IsConstructorDecl(deleted) || GetParamCount(added) != count + 1) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        Ptr<FuncParam> p = GetParam(deleted, i);
        Ptr<FuncParam> q = GetParam(added, i);
        if (p && q && (!dsl.IsSameType(GetTy(p).get(), GetTy(q).get()) || GetParamName(p) != GetParamName(q))) {
            return false;
        }
    }
    Ptr<FuncParam> last = GetParam(added, count);
    return IsNamedParam(last) && HasDefaultValue(last);
}

// The deletion rule of a public (in a class also protected) function by the owner's kind; none
// for an extend, whose rules report deleted functions themselves.
std::optional<RuleId> DeletionRule(Ptr<const Decl> owner, Ptr<const Decl> deleted)
{
    const bool ctor = IsConstructorDecl(deleted);
    if (IsPublicDecl(deleted)) {
        if (IsInterfaceDecl(owner)) {
            return RuleId::InterfaceMemberFuncDeleted;
        }
        if (IsEnumDecl(owner)) {
            return RuleId::EnumMemberFuncDeleted;
        }
        if (IsStructDecl(owner)) {
            return ctor ? RuleId::StructInitDeleted : RuleId::StructMemberFuncDeleted;
        }
    }
    if (IsClassDecl(owner) && IsPublicOrProtectedDecl(deleted)) {
        return ctor ? RuleId::ClassCtorDeleted : RuleId::ClassMemberFuncDeleted;
    }
    return std::nullopt;
}

} // namespace

bool IsPrimaryCtorReplaced(Ptr<Decl> ctor, std::span<const Ptr<Decl>> otherSide, KeptMemberRange keptMembers)
{
    if (std::any_of(otherSide.begin(), otherSide.end(),
                    [](const Ptr<Decl>& member) { return IsConstructorFunc(member); })) {
        return true;
    }
    for (const Ptr<Decl>& var : keptMembers) {
        if (IsVarDecl(var) && IsMemberVarParam(var) &&
            AnyMemberVarParam(ctor, [&](Ptr<FuncParam> param) { return IsSameIdentifier(param, var); })) {
            return true;
        }
    }
    return false;
}

void CheckMemberFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair)
{
    CheckMemberFuncs(dsl, logger, checker, result, pair, pair.diff->Members(pair.oldDecl));
}

void CheckMemberFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair,
                      const MemberDiffView& members)
{
    const Diff& diff = *pair.diff;
    const Ptr<Decl> owner = pair.oldDecl;
    const auto deleted = members.Deleted();
    const auto added = members.Added();
    RuleChecks checks(dsl, logger);
    auto visibleFunc = [&diff](const Ptr<Decl>& member) {
        return IsFuncDecl(member) && diff.IsVisibleOutsideModule(member);
    };

    // Deleted functions: moved parameters, a trailing defaulted constructor parameter, a changed
    // overload, or a deletion.
    std::vector<Ptr<Decl>> matchedAdded;
    for (const Ptr<Decl>& gone : deleted) {
        if (!visibleFunc(gone)) {
            continue;
        }
        bool handled = false;
        for (const Ptr<Decl>& candidate : added) {
            if (!visibleFunc(candidate) || !IsSameIdentifier(gone, candidate) ||
                std::find(matchedAdded.begin(), matchedAdded.end(), candidate) != matchedAdded.end()) {
                continue;
            }
            if (CheckParamOrder(dsl, logger, checker, result, {gone, candidate})) {
                handled = true;
            } else if (AddsTrailingDefaultParam(dsl, gone, candidate)) {
                // Paired also when the gate of 32 is closed.
                checks.Check(RuleId::CtorTrailingDefaultParamAdded, {gone, candidate}, false);
                handled = true;
            }
            if (handled) {
                matchedAdded.push_back(candidate);
                break;
            }
        }
        if (handled) {
            continue;
        }
        bool sameNamed = false;
        for (const Ptr<Decl>& candidate : added) {
            if (visibleFunc(candidate) && IsSameIdentifier(gone, candidate)) {
                CheckParams(dsl, logger, checker, result, {gone, candidate});
                sameNamed = true;
            }
        }
        if (const std::optional<RuleId> rule = DeletionRule(owner, gone)) {
            checks.Check(*rule, {gone}, sameNamed);
        }
    }

    // Kept functions: their parameters.
    for (const auto& [before, after] : members.KeptPairs()) {
        if (IsFuncDecl(before) && (diff.IsVisibleOutsideModule(before) || diff.IsVisibleOutsideModule(after)) &&
            !CheckParamOrder(dsl, logger, checker, result, {before, after})) {
            CheckParams(dsl, logger, checker, result, {before, after});
        }
    }

    // Deleted non-public constructors with member-variable parameters that nothing replaces.
    for (const Ptr<Decl>& gone : deleted) {
        if (!IsConstructorFunc(gone) || IsPublicDecl(gone) || IsPrimaryCtorReplaced(gone, added, members.Kept())) {
            continue;
        }
        bool any = false;
        const bool someNotPrivate = AnyMemberVarParam(gone, [&any](Ptr<FuncParam> param) {
            any = true;
            return !param->TestAttr(Attribute::PRIVATE);
        });
        if (someNotPrivate) {
            checks.Check(RuleId::NonPublicPrimaryCtorDeleted, {gone}, false);
        } else if (any) {
            checks.Check(RuleId::NonPublicPrimaryCtorWithPrivateParamDeleted, {gone}, false);
        }
    }

    // Added constructors with member-variable parameters that replace nothing.
    for (const Ptr<Decl>& ctor : added) {
        if (IsConstructorFunc(ctor) && HasMemberVarParam(ctor) &&
            !IsPrimaryCtorReplaced(ctor, deleted, members.Kept())) {
            checks.Check(RuleId::PrimaryCtorAdded, {ctor}, false);
        }
    }
    result = result && checks.Result();
}
