// The member-variable rules of structs: a struct's variables make its layout, so most are ABI
// rules.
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

// Calls visit(owner) for every kept struct whose old declaration is GLOBAL and visible, but for
// those that kept all of `unchanged`.
template <typename Visit>
void ForEachKeptStruct(const Diff& diff, std::uint8_t unchanged, Visit visit)
{
    // Only the old declaration is tested. A callback that needs the new struct to be GLOBAL or
    // visible has to ask for that itself.
    ForEachKeptOwner(
        diff, ASTKind::STRUCT_DECL, unchanged,
        [&diff](Ptr<Decl> oldDecl) { return IsGlobalDecl(oldDecl) && diff.IsVisibleOutsideModule(oldDecl); }, visit);
}

// Whether a kept primary constructor kept its member-variable parameters: the first visible
// kept constructor that has such parameters decides, by whether its counterpart has as many.
bool PrimaryCtorKept(const Diff& diff, const MemberDiffView& members)
{
    // The pairs are tried in order and the first constructor with a nonzero count settles the
    // answer. If it went from 2 such parameters to 3, the result is false, even if a later
    // constructor kept its count.
    for (const auto& [member, newMember] : members.KeptPairs()) {
        if (IsFuncDecl(member) && diff.IsVisibleOutsideModule(member) && HasAttribute(member, Attribute::CONSTRUCTOR)) {
            const std::uint64_t count = CountMemberVarParams(member);
            if (count != 0) {
                // Only the numbers are compared, not names or types, so a renamed parameter leaves
                // the constructor kept.
                return count == CountMemberVarParams(newMember);
            }
        }
    }
    // Without a constructor of this sort no variable gets the exemption for renames in
    // CheckStructMemberVarsAddedOrDeleted.
    return false;
}

} // namespace

// Looks at each struct twice: first at the kept variables paired by the diff, for modifiers, type,
// access and initial value, then at the old and new variable lists index by index, for static and
// order changes.
bool CheckStructMemberVars(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptStruct(diff, MEMBER_VARIABLES_KEPT, [&](const KeptOwner& owner) {
        if (!IsGlobalDecl(owner.newDecl)) {
            return;
        }
        InitialValueCheck initialValues(dsl, *owner.oldDecl, *owner.newDecl);
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
            // Both sides have to be instance variables. One that was static and no longer is gets
            // caught by the comparison by position further down.
            if (!IsInstanceVar(var) || !IsInstanceVar(newVar)) {
                continue;
            }
            // This is the only check of the loop that asks for visibility; the ones after it also
            // cover variables that other modules cannot see.
            if (!AreVarModifiersCompatible(var, newVar) && diff.IsVisibleOutsideModule(var)) {
                checks.Check(RuleId::StructMemberVarNonAccessModifierChanged, {var, newVar}, false);
            }
            const bool wasPublic = IsPublicDecl(var);
            const bool isPublic = IsPublicDecl(newVar);
            // The type is compared only if access stayed the same. A public variable that becomes
            // private and changes its type is reported as hidden, not as changed in type.
            if (wasPublic == isPublic) {
                checks.Check(wasPublic ? RuleId::StructMemberVarTypeChanged
                                       : RuleId::StructNonPublicMemberVarTypeChanged,
                             {var, newVar}, dsl.IsSameType(var->ty, newVar->ty));
            }
            // Works in one direction: a variable that becomes public passes.
            checks.Check(RuleId::StructPublicMemberVarHidden, {var, newVar}, !(wasPublic && !isPublic));
            checks.Check(RuleId::MemberVarInitialValueChanged, {var, newVar}, initialValues.Passes(var, newVar));
        }
        // Position by position, static variables included, when the number of variables stayed.
        const std::vector<Ptr<Decl>> oldVars = CollectMemberVars(owner.oldDecl, false);
        const std::vector<Ptr<Decl>> newVars = CollectMemberVars(owner.newDecl, false);
        // With different counts the indexes no longer line up: one variable inserted at the front
        // would shift all the others and make each look moved. Added and deleted variables are
        // left to CheckStructMemberVarsAddedOrDeleted.
        if (oldVars.empty() || oldVars.size() != newVars.size()) {
            return;
        }
        for (std::size_t i = 0; i < oldVars.size(); ++i) {
            // The two declarations share a position and may be different variables; the kept
            // counterpart is looked up separately below.
            const Ptr<Decl> var = oldVars[i];
            const Ptr<Decl> there = newVars[i];
            checks.Check(RuleId::StructMemberVarStaticDeleted, {var, there},
                         !(IsStaticDecl(var) && !IsStaticDecl(there)));
            if (!IsStaticDecl(var) && !IsStaticDecl(there)) {
                // Failed by a variable that moved to another place and kept its type.
                const Ptr<Decl> partner = owner.members.PartnerOf(var);
                // Take a and b of one type that swap places. At index 0 the names differ and the
                // partner of a has the same type, so the check fails, and index 1 fails likewise.
                // A variable without a partner passes, as does one whose own type changed.
                checks.Check(RuleId::StructMemberVarOrderChanged, {var, there},
                             var->mangledName == there->mangledName || !partner ||
                                 !dsl.IsSameType(var->ty, partner->ty));
            }
        }
    });
    return checks.Result();
}

bool CheckStructMemberVarDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptStruct(diff, PairUnchanged::MEMBERS, [&](const KeptOwner& owner) {
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
            if (!IsVarDecl(var) || !IsVarDecl(newVar)) {
                continue;
            }
            const DeprecationChange change = CompareDeprecation(var, newVar);
            // Goes on only if one of the two changes happened and the variable is visible on both
            // sides, so at least one of the two checks below fails for each pair that gets there.
            if ((!change.strictnessAdded && !change.strictAdded) || !diff.IsVisibleOutsideModule(var) ||
                !diff.IsVisibleOutsideModule(newVar)) {
                continue;
            }
            checks.Check(RuleId::StructMemberVarDeprecatedChanged, {var, newVar}, !change.strictnessAdded);
            checks.Check(RuleId::StructMemberVarDeprecatedAdded, {var, newVar}, !change.strictAdded);
        }
    });
    return checks.Result();
}

// Tells variables that were really added or deleted from those merely renamed in a kept primary
// constructor. A struct whose member layout compares as the same leaves early, before the static
// variables are looked at.
bool CheckStructMemberVarsAddedOrDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptStruct(diff, PairUnchanged::MEMBERS, [&](const KeptOwner& owner) {
        if (!IsStructDecl(owner.newDecl) || !IsGlobalDecl(owner.newDecl)) {
            return;
        }
        // Without deleted and added members there is nothing to check, whatever the layout.
        if ((owner.members.Deleted().empty() && owner.members.Added().empty()) ||
            dsl.IsSameMemberLayout(*owner.oldDecl, *owner.newDecl)) {
            return;
        }
        // Stands before the visibility test of the new struct, so a deleted visible static
        // variable is reported even if the struct itself is no longer visible.
        for (const Ptr<Decl>& deleted : owner.members.Deleted()) {
            if (IsVarDecl(deleted)) {
                checks.Check(RuleId::StructStaticVarDeleted, {deleted},
                             !(diff.IsVisibleOutsideModule(deleted) && IsStaticDecl(deleted)));
            }
        }
        if (!diff.IsVisibleOutsideModule(owner.newDecl)) {
            return;
        }
        // A private variable of a kept primary constructor that only changed its name is no
        // change of the layout's size.
        const bool primaryCtorKept = PrimaryCtorKept(diff, owner.members);
        // A rename shows up as one deleted and one added variable. If a private constructor
        // variable a becomes b and the count stays 1, both are exempt; if the count grows from 1
        // to 2, neither is. A public variable is never exempt.
        auto renamedInKeptCtor = [primaryCtorKept](Ptr<const Decl> var) {
            return !IsPublicDecl(var) && IsMemberVarParam(var) && primaryCtorKept;
        };
        for (const Ptr<Decl>& added : owner.members.Added()) {
            if (IsInstanceVar(added) && !renamedInKeptCtor(added)) {
                checks.Check(RuleId::StructMemberVarAdded, {added}, false);
            }
        }
        for (const Ptr<Decl>& deleted : owner.members.Deleted()) {
            if (IsInstanceVar(deleted)) {
                checks.Check(RuleId::StructPublicMemberVarDeleted, {deleted}, !IsPublicDecl(deleted));
            }
        }
        // Complements the loop before it: that one fails public variables, this one the others, so
        // a deleted variable fails under at most one of the two rules. Only here can the rename
        // exemption apply.
        for (const Ptr<Decl>& deleted : owner.members.Deleted()) {
            if (IsInstanceVar(deleted) && !renamedInKeptCtor(deleted)) {
                checks.Check(RuleId::StructNonPublicMemberVarDeleted, {deleted}, IsPublicDecl(deleted));
            }
        }
    });
    return checks.Result();
}

bool CheckStructMemberVarModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachKeptStruct(diff, MEMBER_VARIABLES_KEPT, [&](const KeptOwner& owner) {
        if (!IsStructDecl(owner.newDecl) || !IsGlobalDecl(owner.newDecl)) {
            return;
        }
        for (const auto& [var, newVar] : owner.members.KeptPairs()) {
            // Static on both sides is required, but visibility only of the old variable, because
            // the next check is about losing access.
            if (!IsStaticVar(var) || !diff.IsVisibleOutsideModule(var) || !IsStaticVar(newVar)) {
                continue;
            }
            checks.Check(RuleId::StructStaticVarPublicDeleted, {var, newVar},
                         !(IsPublicDecl(var) && !IsPublicDecl(newVar)));
            // Has to come after the PUBLIC check: a variable hidden by that very change could
            // leave the loop here and go unreported.
            if (!diff.IsVisibleOutsideModule(newVar)) {
                continue;
            }
            const VarKind before = VarKindOf(var);
            const VarKind after = VarKindOf(newVar);
            // The values are compared only between two CONST variables; if the kind changed, one
            // of the checks below may report that instead. The casts to VarDecl rely on the
            // IsStaticVar filter above.
            if (before == VarKind::CONST && after == VarKind::CONST) {
                checks.Check(RuleId::ConstVarInitialValueChanged, {var, newVar},
                             dsl.IsSameInitValue(static_cast<Quorvel::AST::VarDecl&>(*var),
                                                 static_cast<Quorvel::AST::VarDecl&>(*newVar)));
            }
            // This and the next four checks each cover one change of kind, so at most one of them
            // fails for a pair. Among VAR, LET and CONST, the change from LET to VAR is the one
            // that passes them all.
            checks.Check(RuleId::StructMemberVarVarToLet, {var, newVar},
                         !(before == VarKind::VAR && after == VarKind::LET));
            checks.Check(RuleId::StructMemberVarVarToConst, {var, newVar},
                         !(before == VarKind::VAR && after == VarKind::CONST));
            checks.Check(RuleId::StructMemberVarConstToLet, {var, newVar},
                         !(before == VarKind::CONST && after == VarKind::LET));
            checks.Check(RuleId::StructMemberVarConstToVar, {var, newVar},
                         !(before == VarKind::CONST && after == VarKind::VAR));
            checks.Check(RuleId::StructMemberVarLetToConst, {var, newVar},
                         !(before == VarKind::LET && after == VarKind::CONST));
            // Runs whatever the kind did, so a variable can be reported for its kind and its type
            // together. The two ids are for a type that is not a subtype and for class or
            // interface types.
            CheckStaticVarType(checks, dsl, var, newVar, RuleId::StructStaticVarTypeChangedNotSubtype,
                               RuleId::StructStaticVarTypeChangedClassOrInterfaceTypes);
        }
    });
    return checks.Result();
}
