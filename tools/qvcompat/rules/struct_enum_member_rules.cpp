// The member rules of structs and enums: added members that override an inherited one, member
// functions (and struct constructors), member properties. The struct and the enum rule of each
// pair are one algorithm over a table of the owner's kind and rule ids.
#include <algorithm>
#include <optional>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/rules/member_changes.h"
#include "tools/qvcompat/rules/member_func_comparer.h"
#include "tools/qvcompat/rules/member_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/param_comparers.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;

namespace {

// The rules of the checks on a kept member function.
struct FuncRules {
    // Public deleted; const or static deleted; unsafe, mut or static added.
    RuleId modifier;
    // Mut deleted (structs only).
    std::optional<RuleId> mutDeleted;
    RuleId deprecation;
    RuleId frozen;
};

// Holds what differs between the struct and the enum run of each algorithm. Every field has to be
// set in a table: an omitted rule id would be value-initialised without an error, and an omitted
// propModifierChanged would be a null pointer that RunMemberProps calls.
struct OwnerRules {
    ASTKind kind;
    RuleId staticFuncAdded;
    RuleId staticPropAdded;
    RuleId instanceFuncAdded;
    RuleId instancePropAdded;
    FuncRules func;
    // For constructors (the enum table repeats `func`: an enum has none).
    FuncRules init;
    RuleId propDeleted;
    RuleId propModifier;
    RuleId propDeprecation;
    RuleId propFrozen;
    RuleId propType;
    // The second modifier check of a kept property.
    bool (*propModifierChanged)(const MemberChange& change);
};

// Answers true when the change breaks the rule; RunMemberProps negates it to get the pass
// condition. A lost PUBLIC is not looked at here because it has its own check there.
bool StructPropModifierChanged(const MemberChange& c)
{
    // Between two static properties only a lost MUT counts. A static property that gains MUT
    // therefore returns false here, while an instance property that gains it returns true below.
    if (IsStaticDecl(c.before) && IsStaticDecl(c.after)) {
        return c.Deleted(Attribute::MUT);
    }
    // Reached when at least one side is not static, so a switch between static and instance is
    // judged here, in either direction.
    return c.Added(Attribute::UNSAFE) || c.Added(Attribute::MUT) || c.Added(Attribute::STATIC) ||
        c.Deleted(Attribute::MUT) || c.ConstDeleted() || c.Deleted(Attribute::STATIC);
}

// For enums only a switch between static and instance counts, in either direction; a property that
// merely gains or loses MUT or UNSAFE returns false.
bool EnumPropModifierChanged(const MemberChange& c)
{
    return c.Added(Attribute::STATIC) || c.Deleted(Attribute::STATIC);
}

// The inner braces of func and init are positional: modifier, mutDeleted, deprecation, frozen. All
// four accept a RuleId, so two swapped ids still compile and would report under the wrong rule.
const OwnerRules STRUCT_RULES{
    .kind = ASTKind::STRUCT_DECL,
    .staticFuncAdded = RuleId::StructOverridingStaticFuncAdded,
    .staticPropAdded = RuleId::StructOverridingStaticPropAdded,
    .instanceFuncAdded = RuleId::StructOverridingInstanceFuncAdded,
    .instancePropAdded = RuleId::StructOverridingInstancePropAdded,
    .func = {RuleId::StructMemberFuncModifierChanged, RuleId::StructMemberFuncMutDeleted,
             RuleId::StructMemberFuncDeprecatedAdded, RuleId::StructMemberFuncFrozenDeleted},
    .init = {RuleId::StructInitModifierChanged, RuleId::StructInitMutDeleted, RuleId::StructInitDeprecatedAdded,
             RuleId::StructInitFrozenDeleted},
    .propDeleted = RuleId::StructMemberPropDeleted,
    .propModifier = RuleId::StructMemberPropModifierChanged,
    .propDeprecation = RuleId::StructMemberPropDeprecatedAdded,
    .propFrozen = RuleId::StructMemberPropFrozenDeleted,
    .propType = RuleId::StructMemberPropReturnTypeChanged,
    .propModifierChanged = StructPropModifierChanged,
};

// The nullopt switches off the separate check for a deleted MUT in RunMemberFuncs. ENUM_RULES
// copies this object twice, so it has to be defined before that table.
const FuncRules ENUM_FUNC_RULES{RuleId::EnumMemberFuncModifierChanged, std::nullopt,
                                RuleId::EnumMemberFuncDeprecatedAdded, RuleId::EnumMemberFuncFrozenDeleted};

const OwnerRules ENUM_RULES{
    .kind = ASTKind::ENUM_DECL,
    .staticFuncAdded = RuleId::EnumOverridingStaticFuncAdded,
    .staticPropAdded = RuleId::EnumOverridingStaticPropAdded,
    .instanceFuncAdded = RuleId::EnumOverridingInstanceFuncAdded,
    .instancePropAdded = RuleId::EnumOverridingInstancePropAdded,
    .func = ENUM_FUNC_RULES,
    .init = ENUM_FUNC_RULES,
    .propDeleted = RuleId::EnumMemberPropDeleted,
    .propModifier = RuleId::EnumMemberPropModifierChanged,
    .propDeprecation = RuleId::EnumMemberPropDeprecatedAdded,
    .propFrozen = RuleId::EnumMemberPropFrozenDeleted,
    .propType = RuleId::EnumMemberPropReturnTypeChanged,
    .propModifierChanged = EnumPropModifierChanged,
};

// An added function whose signature a deleted one has, or an added property whose name a deleted
// one has, is a changed member, not an added one. The signature test takes the new member first.
bool ReplacesDeleted(const Dsl& dsl, Ptr<Decl> added, std::span<const Ptr<Decl>> deleted)
{
    // Functions are matched by signature rather than by name, so an overload added while another
    // overload of that name was deleted can still count as added. With nothing deleted, any_of
    // over the empty list gives false and the member counts as added.
    if (IsFuncDecl(added)) {
        return std::any_of(deleted.begin(), deleted.end(),
                           [&](const Ptr<Decl>& gone) { return IsFuncDecl(gone) && dsl.IsSameSignature(added, gone); });
    }
    // Only properties get here, since RunAddedMembers filters by kind before it calls. A deleted
    // function of the same name does not make the property a changed one.
    return std::any_of(deleted.begin(), deleted.end(),
                       [&](const Ptr<Decl>& gone) { return IsPropDecl(gone) && IsSameIdentifier(added, gone); });
}

// Reports each truly new function or property that overrides an inherited member. The rule id is
// picked from the table by two questions, function or property and static or instance.
bool RunAddedMembers(const OwnerRules& rules, Dsl& dsl, const Diff& diff, Logger& logger)
{
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, rules.kind, PairTest::OLD_ONLY, PairUnchanged::MEMBERS,
                        [&](Ptr<Decl> owner, Ptr<Decl>, const MemberDiffView& members) {
                            // Functions first, then properties.
                            for (bool funcs : {true, false}) {
                                for (const Ptr<Decl>& member : members.Added()) {
                                    // The kind test stands first so that ReplacesDeleted, which
                                    // searches the deleted members, runs only for members of the
                                    // current pass. It also keeps variables and other kinds away
                                    // from it.
                                    if ((funcs ? !IsFuncDecl(member) : !IsPropDecl(member)) ||
                                        ReplacesDeleted(dsl, member, members.Deleted())) {
                                        continue;
                                    }
                                    const bool isStatic = IsStaticDecl(member);
                                    // For example, an added static property comes up in the second
                                    // pass with funcs false and isStatic true, which gives
                                    // staticPropAdded.
                                    const RuleId rule = funcs
                                        ? (isStatic ? rules.staticFuncAdded : rules.instanceFuncAdded)
                                        : (isStatic ? rules.staticPropAdded : rules.instancePropAdded);
                                    // Asking first spares the override lookup for a rule that is
                                    // not open, as the argument of Check would be evaluated in any
                                    // case.
                                    if (checks.IsOpen(rule)) {
                                        checks.Check(rule, {member}, !dsl.IsOverridingMember(owner, member));
                                    }
                                }
                            }
                        });
    return checks.Result();
}

// Collects its outcome in two places: the shared helpers write to `result` through a reference,
// while the checks made here are kept in `checks`. Both have to go into the return value.
bool RunMemberFuncs(const OwnerRules& rules, Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(
        diff, rules.kind, PairTest::GLOBAL_BOTH, UNCHANGED_MEMBER_SIGNATURES,
        [&](Ptr<Decl> owner, Ptr<Decl> counterpart, const MemberDiffView& members) {
            // Runs once per pair of owners, on the whole member diff, before the kept functions
            // are taken one by one.
            CheckMemberFuncs(dsl, logger, self, result, {owner, counterpart, &diff}, members);
            for (const auto& [before, after] : members.KeptPairs()) {
                // Only the old side is tested for visibility. Testing the new side as well could
                // drop a function that lost PUBLIC before the first modifier check sees it.
                if (!IsFuncDecl(before) || !diff.IsVisibleOutsideModule(before)) {
                    continue;
                }
                const MemberChange c{before, after};
                // The old declaration decides between constructor and ordinary function. For enums
                // both choices lead to the same ids.
                const FuncRules& ids = IsConstructorDecl(before) ? rules.init : rules.func;
                // Three separate checks under one rule, so one member can collect three entries.
                c.Check(checks, ids.modifier, !c.Deleted(Attribute::PUBLIC));
                c.Check(checks, ids.modifier, !(c.ConstDeleted() || c.Deleted(Attribute::STATIC)));
                // A function that turns from static into a mut instance function fails the check
                // above for the lost STATIC and this one for the added MUT, which makes two
                // entries under one rule.
                c.Check(checks, ids.modifier,
                        !(c.Added(Attribute::UNSAFE) || c.Added(Attribute::MUT) || c.Added(Attribute::STATIC)));
                // Has to be tested before the dereference below, because the enum table leaves
                // this id empty.
                if (ids.mutDeleted) {
                    c.Check(checks, *ids.mutDeleted, !c.Deleted(Attribute::MUT));
                }
                c.Check(checks, ids.deprecation, !c.StrictDeprecationAdded());
                c.Check(checks, ids.frozen, !c.FrozenDeleted());
                CheckReturnType(dsl, logger, result, {before, after});
                // The body matters only when both sides pass this test. The rule id is common to
                // structs and enums and so does not come from the table.
                if (AreBothConstOrFrozen(before, after)) {
                    c.Check(checks, RuleId::ConstOrFrozenFuncBodyChanged, c.SameBody());
                }
            }
        });
    // All checks have run by now, so the short circuit skips no report.
    return result && checks.Result();
}

// Deleted properties are looked at first, then kept ones. As in RunMemberFuncs, the outcome is
// split between `result` and `checks`.
bool RunMemberProps(const OwnerRules& rules, Dsl& dsl, const Diff& diff, Logger& logger)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, rules.kind, PairTest::GLOBAL_BOTH, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl> owner, Ptr<Decl>, const MemberDiffView& members) {
                            auto visibleProp = [&diff](const Ptr<Decl>& member) {
                                return IsPropDecl(member) && diff.IsVisibleOutsideModule(member);
                            };
                            for (const Ptr<Decl>& gone : members.Deleted()) {
                                if (!visibleProp(gone) || !checks.IsOpen(rules.propDeleted)) {
                                    continue;
                                }
                                // Taken once, so that begin() and end() below belong to the same
                                // object even if Added() returns by value.
                                const auto added = members.Added();
                                // Passes when a visible property of the same name was added, as
                                // the property was then replaced and not removed. Unlike
                                // ReplacesDeleted, this asks for visibility, so a replacement
                                // hidden from other modules does not help.
                                checks.Check(rules.propDeleted, {gone},
                                             std::any_of(added.begin(), added.end(), [&](const Ptr<Decl>& member) {
                                                 return visibleProp(member) && IsSameIdentifier(member, gone);
                                             }));
                            }
                            for (const auto& [before, after] : members.KeptPairs()) {
                                // The new side has to be a property but need not be visible, so a
                                // property that was hidden still reaches the PUBLIC check.
                                if (!visibleProp(before) || !IsPropDecl(after)) {
                                    continue;
                                }
                                const MemberChange c{before, after};
                                c.Check(checks, rules.propModifier, !c.Deleted(Attribute::PUBLIC));
                                // Second check under the same rule: a struct property that loses
                                // both PUBLIC and CONST can collect two entries.
                                c.Check(checks, rules.propModifier, !rules.propModifierChanged(c));
                                c.Check(checks, rules.propDeprecation, !c.StrictDeprecationAdded());
                                c.Check(checks, rules.propFrozen, !c.FrozenDeleted());
                                // The types are compared only if the rule is open. They have to be
                                // the same; a subtype is given no exception here.
                                if (checks.IsOpen(rules.propType)) {
                                    c.Check(checks, rules.propType,
                                            dsl.IsSameType(GetTy(before).get(), GetTy(after).get()));
                                }
                                // Reports through `result`, not through `checks`, which is why the
                                // return below combines the two.
                                CheckFrozenPropAccessors(dsl, logger, result, {before, after});
                            }
                        });
    return result && checks.Result();
}

} // namespace

// The unnamed Checker keeps the parameter list equal to that of the other entry points; only the
// two member function rules pass theirs on.
bool CheckStructAddedMembers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAddedMembers(STRUCT_RULES, dsl, diff, logger);
}

bool CheckEnumAddedMembers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAddedMembers(ENUM_RULES, dsl, diff, logger);
}

bool CheckStructMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    return RunMemberFuncs(STRUCT_RULES, dsl, diff, logger, self);
}

bool CheckEnumMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    return RunMemberFuncs(ENUM_RULES, dsl, diff, logger, self);
}

bool CheckStructMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberProps(STRUCT_RULES, dsl, diff, logger);
}

bool CheckEnumMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberProps(ENUM_RULES, dsl, diff, logger);
}
