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

// Calls visit(owner) for every kept class whose old declaration is visible and whose new one is
// a class, but for those that kept all of `unchanged`.
template <typename Visit>
void ForEachKeptClass(const Diff& diff, std::uint8_t unchanged, Visit visit)
{
    ForEachKeptOwner(
        diff, ASTKind::CLASS_DECL, unchanged,
        [&diff](Ptr<Decl> oldDecl) { return diff.IsVisibleOutsideModule(oldDecl); },
        [&visit](const KeptOwner& owner) {
            // ASTKind::CLASS_DECL and the visibility test select on the old declaration alone, so
            // the new one still has to be shown to be a class before the rules read its members as
            // class members.
            if (IsClassDecl(owner.newDecl)) {
                visit(owner);
            }
        });
}

} // namespace

// Runs in two parts: checks that matter only when the member layout differs, then the deletion of
// public and protected variables, which counts whatever the layout. The last argument of each
// Check is the pass condition, so false reports the rule.
bool CheckClassMemberVarsAddedOrDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptClass(diff, PairUnchanged::MEMBERS, [&](const KeptOwner& owner) {
        // Every check is on a deleted or an added member.
        if (owner.members.Deleted().empty() && owner.members.Added().empty()) {
            return;
        }
        if (!dsl.IsSameMemberLayout(*owner.oldDecl, *owner.newDecl)) {
            const std::vector<Ptr<Decl>> newVars = CollectMemberVars(owner.newDecl, true);
            // Subclasses of an open class lay their variables out after the class's own.
            const bool closed = HasAttribute(owner.oldDecl, Attribute::SEALED) ||
                !diff.IsVisibleOutsideModule(owner.oldDecl) || !IsOpenDecl(owner.oldDecl);
            // IsAppendedMember over the view of the added members (in address order).
            const auto isAdded = [&owner](Ptr<Decl> member) {
                // The binary search depends on Added() being in address order; over a view sorted
                // any other way it would miss members.
                return std::binary_search(owner.members.Added().begin(), owner.members.Added().end(), member);
            };
            for (const Ptr<Decl>& added : owner.members.Added()) {
                if (IsInstanceVar(added)) {
                    // Passes only for a closed class whose new variable stands behind the kept
                    // ones. With old variables a, b and new a, b, c, the added c passes; with a,
                    // c, b it fails because the kept b follows it. In a visible open class that is
                    // not sealed, even the appended c fails.
                    checks.Check(RuleId::ClassMemberVarAdded, {added},
                                 closed && IsInAddedTail(added, newVars, isAdded));
                }
            }
            for (const Ptr<Decl>& deleted : owner.members.Deleted()) {
                if (IsVarDecl(deleted) &&
                    (HasAttribute(deleted, Attribute::PRIVATE) || HasAttribute(deleted, Attribute::INTERNAL))) {
                    // A deleted static variable passes, since it takes no room in the instances.
                    checks.Check(RuleId::ClassPrivateOrInternalMemberVarDeleted, {deleted}, IsStaticDecl(deleted));
                }
            }
        }
        for (const Ptr<Decl>& deleted : owner.members.Deleted()) {
            if (IsVarDecl(deleted)) {
                // Private and internal variables pass here; their deletion counts only in the
                // layout branch above.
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
    ForEachKeptClass(diff, MEMBER_VARIABLES_KEPT, [&](const KeptOwner& owner) {
        // ForEachKeptClass tests the visibility of the old class only, so a class that is no
        // longer visible is left out here.
        if (!diff.IsVisibleOutsideModule(owner.newDecl)) {
            return;
        }
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
            if (!IsVarDecl(var) || !IsVarDecl(newVar)) {
                continue;
            }
            // Entered only when at least one of the two checks would fail. Static variables take
            // part too, unlike in the next loop.
            if (const DeprecationChange change = CompareDeprecation(var, newVar);
                (change.strictnessAdded || change.strictAdded) && IsReachable(diff, var)) {
                checks.Check(RuleId::ClassMemberVarDeprecatedChanged, {var, newVar}, !change.strictnessAdded);
                checks.Check(RuleId::ClassMemberVarDeprecatedAdded, {var, newVar}, !change.strictAdded);
            }
        }
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
            if (IsInstanceVar(var) && IsReachable(diff, var) && IsInstanceVar(newVar)) {
                checks.Check(RuleId::ClassMemberVarNonAccessModifierChanged, {var, newVar},
                             AreVarModifiersCompatible(var, newVar));
                // A protected variable may stay protected or become public; any other reachable
                // one must still be visible outside the module.
                checks.Check(RuleId::ClassMemberVarMadeInternalOrPrivate, {var, newVar},
                             diff.IsVisibleOutsideModule(newVar) ||
                                 (IsProtectedDecl(var) && IsPublicOrProtectedDecl(newVar)));
            }
        }
        // Types in place, and order: position by position over the instance variables.
        const std::vector<Ptr<Decl>> oldVars = CollectMemberVars(owner.oldDecl, true);
        const std::vector<Ptr<Decl>> newVars = CollectMemberVars(owner.newDecl, true);
        // Stops at the shorter list, so variables past the common length get no type or order
        // check.
        for (std::size_t i = 0; i < oldVars.size() && i < newVars.size(); ++i) {
            const Ptr<Decl> var = oldVars[i];
            const Ptr<Decl> partner = owner.members.PartnerOf(var);
            // A variable without a partner has no new type to compare.
            if (!partner) {
                continue;
            }
            // The type is compared with the variable's own partner, wherever that now stands, not
            // with the variable at position i.
            const bool same = dsl.IsSameType(var->ty, partner->ty);
            checks.Check(IsPublicOrProtectedDecl(var) && IsPublicOrProtectedDecl(partner)
                             ? RuleId::ClassMemberVarTypeChanged
                             : RuleId::ClassPrivateOrInternalMemberVarTypeChanged,
                         {var, partner}, same);
            // With a and b of unchanged types, going from a, b to b, a fails at both positions. If
            // the type of a changed as well, its position passes here and only the type rule
            // reports it.
            checks.Check(RuleId::ClassMemberVarOrderChanged, {var, newVars[i]},
                         var->mangledName == newVars[i]->mangledName || !same);
        }
        InitialValueCheck initialValues(dsl, *owner.oldDecl, *owner.newDecl);
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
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
    ForEachKeptClass(diff, MEMBER_VARIABLES_KEPT, [&](const KeptOwner& owner) {
        // Both versions of the class must pass IsGlobalDecl, or none of its static variables is
        // checked.
        if (!IsGlobalDecl(owner.oldDecl) || !IsGlobalDecl(owner.newDecl)) {
            return;
        }
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
            // The new variable need not be static; otherwise the lost static modifier could never
            // be reported below.
            if (!IsStaticVar(var) || !IsVarDecl(newVar)) {
                continue;
            }
            const VarKind before = VarKindOf(var);
            const VarKind after = VarKindOf(newVar);
            // Values are compared only when the variable is const on both sides; a changed initial
            // value of a let or var is not reported by this rule.
            if (IsReachable(diff, var) && IsReachable(diff, newVar) && before == VarKind::CONST &&
                after == VarKind::CONST) {
                checks.Check(RuleId::ClassStaticConstVarValueChanged, {var, newVar},
                             dsl.IsSameInitValue(static_cast<Quorvel::AST::VarDecl&>(*var),
                                                 static_cast<Quorvel::AST::VarDecl&>(*newVar)));
            }
            if (diff.IsVisibleOutsideModule(var) && diff.IsVisibleOutsideModule(newVar)) {
                checks.Check(RuleId::ClassStaticVarStaticDeleted, {var, newVar}, IsStaticDecl(newVar));
                // An old let passes whatever it became; its change to const is left to the next
                // check.
                checks.Check(RuleId::ClassStaticVarNonAccessModifierChanged, {var, newVar},
                             before == VarKind::LET || AreVarModifiersCompatible(var, newVar));
                checks.Check(RuleId::ClassStaticVarLetToConst, {var, newVar},
                             !(before == VarKind::LET && after == VarKind::CONST));
                CheckStaticVarType(checks, dsl, var, newVar, RuleId::ClassStaticVarTypeChangedNotSubtype,
                                   RuleId::ClassStaticVarTypeChangedClassOrInterfaceTypes);
            }
            // Stands outside the visibility test above, because a variable that lost its
            // visibility would not get past it.
            checks.Check(RuleId::ClassStaticVarMadeProtectedOrInternal, {var, newVar},
                         !IsPublicDecl(var) || IsPublicDecl(newVar));
        }
    });
    return checks.Result();
}
