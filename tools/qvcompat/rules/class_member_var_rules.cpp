// The member-variable rules of classes.
#include <algorithm>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/member_var_checks.h"
#include "tools/qvcompat/rules/member_var_rules.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;

namespace {

// Visible outside the module, or to subclasses.
bool IsReachable(const Diff& diff, Ptr<Decl> decl)
{
    return diff.IsVisibleOutsideModule(decl) || IsProtectedDecl(decl);
}

// Calls visit(old, new) for every kept class whose old declaration is visible and whose new one
// is a class, but for those that kept all of `unchanged` (PairUnchanged bits): the rule's checks
// pass on them.
template <typename Visit>
void ForEachKeptClass(const Diff& diff, std::uint8_t unchanged, Visit visit)
{
    const auto pairs = diff.ModifiedPairs(ASTKind::CLASS_DECL);
    const auto kept = diff.ModifiedPairsUnchanged(ASTKind::CLASS_DECL);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [oldDecl, newDecl] = pairs[i];
        if ((kept[i] & unchanged) != unchanged && diff.IsVisibleOutsideModule(oldDecl) && IsClassDecl(newDecl)) {
            visit(oldDecl, newDecl);
        }
    }
}

} // namespace

bool CheckClassMemberVarsAddedOrDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptClass(diff, PairUnchanged::MEMBERS, [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
        // Every check is on a deleted or an added member.
        const MemberDiffView members = diff.Members(oldDecl);
        if (members.Deleted().empty() && members.Added().empty()) {
            return;
        }
        if (!dsl.IsSameMemberLayout(*oldDecl, *newDecl)) {
            const std::vector<Ptr<Decl>> newVars = CollectMemberVars(newDecl, true);
            // Subclasses of an open class lay their variables out after the class's own.
            const bool closed = HasAttribute(oldDecl, Attribute::SEALED) || !diff.IsVisibleOutsideModule(oldDecl) ||
                !IsOpenDecl(oldDecl);
            // IsAppendedMember over the view of the added members (in address order).
            const auto isAdded = [&members](Ptr<Decl> member) {
                return std::binary_search(members.Added().begin(), members.Added().end(), member);
            };
            for (const Ptr<Decl>& added : members.Added()) {
                if (IsInstanceVar(added)) {
                    checks.Check(RuleId::ClassMemberVarAdded, {added},
                                 closed && IsInAddedTail(added, newVars, isAdded));
                }
            }
            for (const Ptr<Decl>& deleted : members.Deleted()) {
                if (IsVarDecl(deleted) &&
                    (HasAttribute(deleted, Attribute::PRIVATE) || HasAttribute(deleted, Attribute::INTERNAL))) {
                    checks.Check(RuleId::ClassPrivateOrInternalMemberVarDeleted, {deleted}, IsStaticDecl(deleted));
                }
            }
        }
        for (const Ptr<Decl>& deleted : members.Deleted()) {
            if (IsVarDecl(deleted)) {
                checks.Check(IsStaticDecl(deleted) ? RuleId::ClassPublicStaticVarDeleted
                                                   : RuleId::ClassPublicOrProtectedMemberVarDeleted,
                             {deleted}, !IsPublicOrProtectedDecl(deleted));
            }
        }
    });
    return checks.Result();
}

bool CheckClassMemberVars(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptClass(diff, MEMBER_VARIABLES_KEPT, [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
        if (!diff.IsVisibleOutsideModule(newDecl)) {
            return;
        }
        const MemberDiffView members = diff.Members(oldDecl);
        for (const auto& [var, newVar] : members.KeptPairs()) {
            if (!IsVarDecl(var) || !IsVarDecl(newVar)) {
                continue;
            }
            if (const DeprecationChange change = CompareDeprecation(var, newVar);
                (change.strictnessAdded || change.strictAdded) && IsReachable(diff, var)) {
                checks.Check(RuleId::ClassMemberVarDeprecatedChanged, {var, newVar}, !change.strictnessAdded);
                checks.Check(RuleId::ClassMemberVarDeprecatedAdded, {var, newVar}, !change.strictAdded);
            }
        }
        for (const auto& [var, newVar] : members.KeptPairs()) {
            if (IsInstanceVar(var) && IsReachable(diff, var) && IsInstanceVar(newVar)) {
                checks.Check(RuleId::ClassMemberVarNonAccessModifierChanged, {var, newVar},
                             AreVarModifiersCompatible(var, newVar));
                checks.Check(RuleId::ClassMemberVarMadeInternalOrPrivate, {var, newVar},
                             diff.IsVisibleOutsideModule(newVar) ||
                                 (IsProtectedDecl(var) && IsPublicOrProtectedDecl(newVar)));
            }
        }
        // Types in place, and order: position by position over the instance variables.
        const std::vector<Ptr<Decl>> oldVars = CollectMemberVars(oldDecl, true);
        const std::vector<Ptr<Decl>> newVars = CollectMemberVars(newDecl, true);
        for (std::size_t i = 0; i < oldVars.size() && i < newVars.size(); ++i) {
            const Ptr<Decl> var = oldVars[i];
            const Ptr<Decl> partner = members.PartnerOf(var);
            if (!partner) {
                continue;
            }
            const bool same = dsl.IsSameType(var->ty, partner->ty);
            checks.Check(IsPublicOrProtectedDecl(var) && IsPublicOrProtectedDecl(partner)
                             ? RuleId::ClassMemberVarTypeChanged
                             : RuleId::ClassPrivateOrInternalMemberVarTypeChanged,
                         {var, partner}, same);
            checks.Check(RuleId::ClassMemberVarOrderChanged, {var, newVars[i]},
                         var->mangledName == newVars[i]->mangledName || !same);
        }
        InitialValueCheck initialValues(dsl, *oldDecl, *newDecl);
        for (const auto& [var, newVar] : members.KeptPairs()) {
            if (IsInstanceVar(var) && IsInstanceVar(newVar)) {
                checks.Check(RuleId::MemberVarInitialValueChanged, {var, newVar}, initialValues.Passes(var, newVar));
            }
        }
    });
    return checks.Result();
}

bool CheckClassStaticMemberVars(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptClass(diff, MEMBER_VARIABLES_KEPT, [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
        if (!IsGlobalDecl(oldDecl) || !IsGlobalDecl(newDecl)) {
            return;
        }
        for (const auto& [var, newVar] : diff.Members(oldDecl).KeptPairs()) {
            if (!IsStaticVar(var) || !IsVarDecl(newVar)) {
                continue;
            }
            const VarKind before = VarKindOf(var);
            const VarKind after = VarKindOf(newVar);
            if (IsReachable(diff, var) && IsReachable(diff, newVar) && before == VarKind::CONST &&
                after == VarKind::CONST) {
                checks.Check(RuleId::ClassStaticConstVarValueChanged, {var, newVar},
                             dsl.IsSameInitValue(static_cast<Quorvel::AST::VarDecl&>(*var),
                                                 static_cast<Quorvel::AST::VarDecl&>(*newVar)));
            }
            if (diff.IsVisibleOutsideModule(var) && diff.IsVisibleOutsideModule(newVar)) {
                checks.Check(RuleId::ClassStaticVarStaticDeleted, {var, newVar}, IsStaticDecl(newVar));
                checks.Check(RuleId::ClassStaticVarNonAccessModifierChanged, {var, newVar},
                             before == VarKind::LET || AreVarModifiersCompatible(var, newVar));
                checks.Check(RuleId::ClassStaticVarLetToConst, {var, newVar},
                             !(before == VarKind::LET && after == VarKind::CONST));
                CheckStaticVarType(checks, dsl, var, newVar, RuleId::ClassStaticVarTypeChangedNotSubtype,
                                   RuleId::ClassStaticVarTypeChangedClassOrInterfaceTypes);
            }
            checks.Check(RuleId::ClassStaticVarMadeProtectedOrInternal, {var, newVar},
                         !IsPublicDecl(var) || IsPublicDecl(newVar));
        }
    });
    return checks.Result();
}
