// The class-member rules over the modified class pairs: added members (overriding, open), the
// order of open members, deleted properties, and the kept-member family, ten rules that share
// one table-driven loop.
#include "tools/qvcompat/rules/class_member_rules.h"

#include <array>
#include <cstddef>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::OwnedPtr;
using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

namespace {

bool IsAbstract(Ptr<const Node> node)
{
    return HasAttribute(node, Attribute::ABSTRACT);
}
bool IsUnsafe(Ptr<const Node> node)
{
    return HasAttribute(node, Attribute::UNSAFE);
}

// The cast result is used untested, so T must be the type that belongs to the node's astKind; the
// switch in OwnedMembers pairs the two. A declaration without a body gives null.
template <typename T>
const std::vector<OwnedPtr<Decl>>* BodyMembers(Node& node)
{
    auto* decl = Quorvel::AST::NodeAs<T>(&node);
    // The address of the declaration's own list is handed out, not a copy, so it is valid no
    // longer than the declaration.
    return decl->body ? &decl->body->decls : nullptr;
}

// The member declarations of a class, interface, struct, enum or extend as the front end keeps
// them; null for any other node.
const std::vector<OwnedPtr<Decl>>* OwnedMembers(Ptr<Node> node)
{
    using namespace Quorvel::AST;
    // A null node is mapped to DECL, which has no case of its own, so it falls to the default and
    // gives null without being read.
    switch (node ? node->astKind : ASTKind::DECL) {
        case ASTKind::CLASS_DECL: return BodyMembers<ClassDecl>(*node);
        case ASTKind::INTERFACE_DECL: return BodyMembers<InterfaceDecl>(*node);
        case ASTKind::STRUCT_DECL: return BodyMembers<StructDecl>(*node);
        // Enums and extends hold their members directly, without a body that could be absent, so
        // these two cases do not give null.
        case ASTKind::ENUM_DECL: return &NodeAs<EnumDecl>(node.get())->members;
        case ASTKind::EXTEND_DECL: return &NodeAs<ExtendDecl>(node.get())->members;
        default: return nullptr;
    }
}

// One pass of a kept-member rule over the kept members of a class: the member's test, the test
// on its partner (none: null), and the checks of a member that passes both.
struct KeptMemberPass {
    // Sees the old member. The diff is passed along because it decides what is visible outside the
    // module.
    bool (*member)(const Diff& diff, Ptr<Decl> oldMember);
    // With null, the partner may be of another kind or visibility than the old member, and `check`
    // has to cope with that.
    bool (*partner)(Ptr<Decl> newMember);
    // Runs after both tests and may build on them, as CheckMutDeleted does when it looks at the
    // new member alone.
    void (*check)(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember);
};

// A rule of the family written as data: RunKeptMemberRule supplies the loop, so another rule needs
// a row and its functions but no traversal of its own.
struct KeptMemberRule {
    PairTest classes;
    // There is room for two passes. A row that names one leaves the other zero-initialized, with
    // null function pointers.
    std::array<KeptMemberPass, 2> passes;
    // Must equal the number of passes filled in: a larger value would call a null `member`, a
    // smaller one would silently drop a pass.
    std::size_t passCount = 1;
    // Classes whose members are unchanged pass without being read: the checks fail only when an
    // old member and its partner differ. Not so for the visibility rule: a member carrying both
    // PUBLIC and PROTECTED counts as public made protected even when nothing changed.
    std::uint8_t passesUnchanged = PairUnchanged::MEMBERS;
};

bool RunKeptMemberRule(const KeptMemberRule& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    // One object spans the passes and the class pairs, so a failure in an early class still
    // decides the result at the end.
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, rule.classes, rule.passesUnchanged,
                        [&](Ptr<Decl>, Ptr<Decl>, const MemberDiffView& members) {
                            // Each pass covers every kept member before the next one begins.
                            for (std::size_t i = 0; i < rule.passCount; ++i) {
                                const KeptMemberPass& pass = rule.passes[i];
                                for (const auto& [oldMember, newMember] : members.KeptPairs()) {
                                    // The old member is tested first, and its partner is looked at
                                    // only after that. A null `partner` must be caught here,
                                    // before the call.
                                    if (pass.member(diff, oldMember) &&
                                        (pass.partner == nullptr || pass.partner(newMember))) {
                                        pass.check(checks, oldMember, newMember);
                                    }
                                }
                            }
                        });
    return checks.Result();
}

// Member tests.
bool VisibleFuncOrProp(const Diff& diff, Ptr<Decl> member)
{
    return IsFuncOrPropDecl(member) && diff.IsVisibleOutsideModule(member);
}
bool VisibleFunc(const Diff& diff, Ptr<Decl> member)
{
    return IsFuncDecl(member) && diff.IsVisibleOutsideModule(member);
}
// Visibility is left to LostVisibility, which reports nothing for a function that was neither
// public nor protected.
bool AnyFunc(const Diff&, Ptr<Decl> member)
{
    return IsFuncDecl(member);
}
bool VisibleProp(const Diff& diff, Ptr<Decl> member)
{
    return IsPropDecl(member) && diff.IsVisibleOutsideModule(member);
}
// Goes by the member's own modifiers and ignores the diff. PROP_STATIC_CHANGED combines it with
// PublicOrProtected, which puts the same question to the new member.
bool PublicOrProtectedProp(const Diff&, Ptr<Decl> member)
{
    return IsPropDecl(member) && IsPublicOrProtectedDecl(member);
}
bool VisibleMutProp(const Diff& diff, Ptr<Decl> member)
{
    return VisibleProp(diff, member) && IsMutDecl(member);
}

// Partner tests.
bool FuncOrProp(Ptr<Decl> member)
{
    return IsFuncOrPropDecl(member);
}
bool Func(Ptr<Decl> member)
{
    return IsFuncDecl(member);
}
// A null partner is refused before its modifiers are read.
bool PublicOrProtected(Ptr<Decl> member)
{
    return member && IsPublicOrProtectedDecl(member);
}

// Lost visibility: no longer public or protected, or public made protected.
bool LostVisibility(Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // Public to private meets the first condition. Public to protected does not, since protected
    // still counts there, and so needs the second. Protected to public meets neither and passes.
    return (IsPublicOrProtectedDecl(oldMember) && !IsPublicOrProtectedDecl(newMember)) ||
        (IsPublicDecl(oldMember) && IsProtectedDecl(newMember));
}

void CheckFrozen(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    if (HasFrozenAnnotation(oldMember) && !HasFrozenAnnotation(newMember)) {
        // Constructors are sorted out first, because one that also passes IsFuncDecl would
        // otherwise be reported as an ordinary function. What is left after both tests is a
        // property, as FROZEN_DELETED admits only functions and properties.
        RuleId id = IsConstructorFunc(oldMember) ? RuleId::ClassCtorFrozenDeleted
            : IsFuncDecl(oldMember)              ? RuleId::ClassMemberFuncFrozenDeleted
                                                 : RuleId::ClassMemberPropFrozenDeleted;
        checks.Check(id, {oldMember, newMember}, false);
    }
}

void CheckFuncVisibility(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    if (LostVisibility(oldMember, newMember)) {
        // The entry names the old declaration alone, where most checks of this family name the
        // pair.
        checks.Check(IsConstructorDecl(oldMember) ? RuleId::ClassCtorVisibilityChanged
                                                  : RuleId::ClassMemberFuncVisibilityChanged,
                     {oldMember}, false);
    }
}

void CheckPropVisibility(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // VISIBILITY_CHANGED sets no partner test for properties, so the modifiers of the new member
    // decide, whatever its kind.
    if (LostVisibility(oldMember, newMember)) {
        checks.Check(RuleId::ClassMemberPropVisibilityChanged, {oldMember}, false);
    }
}

void CheckUnsafeAdded(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // Constructors are exempt, and a function that was already unsafe or has stopped being so
    // passes.
    if (!IsUnsafe(oldMember) && !IsConstructorDecl(oldMember) && IsUnsafe(newMember)) {
        checks.Check(RuleId::ClassMemberFuncUnsafeAdded, {oldMember, newMember}, false);
    }
}

void CheckConstAdded(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // Static functions and constructors may gain const without an entry. CheckConstDeleted makes
    // no such exception, so the two checks are not mirror images.
    if (!IsStaticDecl(oldMember) && !IsConstructorDecl(oldMember) && !IsConstDecl(oldMember) &&
        IsConstDecl(newMember)) {
        checks.Check(RuleId::ClassMemberFuncConstAdded, {oldMember, newMember}, false);
    }
}

void CheckConstDeleted(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // A static function that loses const is reported like an instance one; constructors have a
    // rule of their own.
    if (IsConstDecl(oldMember) && !IsConstDecl(newMember)) {
        checks.Check(IsConstructorDecl(oldMember) ? RuleId::ClassCtorConstDeleted : RuleId::ClassMemberFuncConstDeleted,
                     {oldMember, newMember}, false);
    }
}

// The modifier tested by `has`, held before and not after, or the other way round.
bool Lost(bool (*has)(Ptr<const Node>), Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // The test is a plain function pointer, so a modifier test given here must take a Ptr<const
    // Node> and need no other context.
    return has(oldMember) && !has(newMember);
}
bool Gained(bool (*has)(Ptr<const Node>), Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // The reverse of Lost. For one pair and one modifier the two cannot both hold, so of the two
    // checks made by a caller at most one fails.
    return !has(oldMember) && has(newMember);
}

void CheckFuncStatic(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // Both rules are checked for each pair that gets here. Static before and not after makes Lost
    // true, so this check fails and the next passes; an unchanged modifier passes both.
    checks.Check(RuleId::ClassMemberFuncStaticDeleted, {oldMember, newMember},
                 !Lost(IsStaticDecl, oldMember, newMember));
    checks.Check(RuleId::ClassMemberFuncStaticAdded, {oldMember, newMember},
                 !Gained(IsStaticDecl, oldMember, newMember));
}

void CheckFuncOpen(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // IsOpenDecl alone decides here. The added-member and order rules further down accept abstract
    // members as well.
    checks.Check(RuleId::ClassMemberFuncOpenAdded, {oldMember, newMember}, !Gained(IsOpenDecl, oldMember, newMember));
    checks.Check(RuleId::ClassMemberFuncOpenDeleted, {oldMember, newMember}, !Lost(IsOpenDecl, oldMember, newMember));
}

void CheckPropStatic(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    checks.Check(RuleId::ClassMemberPropStaticAdded, {oldMember, newMember},
                 !Gained(IsStaticDecl, oldMember, newMember));
    checks.Check(RuleId::ClassMemberPropStaticDeleted, {oldMember, newMember},
                 !Lost(IsStaticDecl, oldMember, newMember));
}

void CheckMutDeleted(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // That the old property was mut is already settled by VisibleMutProp. With a broader member
    // test this line would also fail properties that were not mut before.
    checks.Check(RuleId::ClassMemberPropMutDeleted, {oldMember, newMember}, IsMutDecl(newMember));
}

void CheckDeprecation(RuleChecks& checks, Ptr<Decl> oldMember, Ptr<Decl> newMember)
{
    // The strict flag comes first in the pair and the deprecated flag second; swapping the names
    // would turn both conditions below around.
    const auto [oldStrict, oldDeprecated] = GetDeprecation(oldMember);
    const auto [newStrict, newDeprecated] = GetDeprecation(newMember);
    // Only a strict deprecation fails. From not deprecated to strict sets `added`; from deprecated
    // but not strict to strict sets `tightened`; a new deprecation that is not strict, or a strict
    // one relaxed, sets neither. The two exclude each other, since they need opposite values of
    // `oldDeprecated`.
    const bool added = !oldDeprecated && newDeprecated && newStrict;
    const bool tightened = oldDeprecated && newDeprecated && !oldStrict && newStrict;
    RuleId addedRule;
    RuleId tightenedRule;
    // The kind is read from the old member. The branches do no more than pick the two rule ids,
    // and the conditions are the same for each kind.
    if (IsPropDecl(oldMember)) {
        addedRule = RuleId::ClassMemberPropDeprecatedAdded;
        tightenedRule = RuleId::ClassMemberPropDeprecatedChanged;
    } else if (!IsConstructorDecl(oldMember)) {
        addedRule = RuleId::ClassMemberFuncDeprecatedAdded;
        tightenedRule = RuleId::ClassMemberFuncDeprecatedChanged;
    } else if (IsPublicDecl(oldMember)) {
        addedRule = RuleId::ClassCtorDeprecatedAdded;
        tightenedRule = RuleId::ClassCtorDeprecatedChanged;
    } else {
        // A constructor that was not public is held against neither rule. Leaving here also avoids
        // using the two ids, which have no value on this path.
        return;
    }
    checks.Check(addedRule, {oldMember, newMember}, !added);
    checks.Check(tightenedRule, {oldMember, newMember}, !tightened);
}

// The rows of the kept-member family.
constexpr KeptMemberRule FROZEN_DELETED{PairTest::GLOBAL_BOTH, {{{VisibleFuncOrProp, FuncOrProp, CheckFrozen}}}};
// Functions and properties go in separate passes, so within a class the function entries come
// before the property entries. The count of 2 turns the second pass on, and the 0 keeps classes
// with unchanged members from being skipped.
constexpr KeptMemberRule VISIBILITY_CHANGED{
    PairTest::GLOBAL_BOTH,
    {{{AnyFunc, nullptr, CheckFuncVisibility}, {VisibleProp, nullptr, CheckPropVisibility}}},
    2,
    0};
// The nested braces open the std::array, the plain array inside it and the pass. The partner must
// still be a function, so a member that changed its kind is not checked.
constexpr KeptMemberRule UNSAFE_ADDED{PairTest::GLOBAL_BOTH, {{{VisibleFunc, Func, CheckUnsafeAdded}}}};
constexpr KeptMemberRule CONST_ADDED{PairTest::GLOBAL_BOTH, {{{VisibleFunc, Func, CheckConstAdded}}}};
constexpr KeptMemberRule CONST_DELETED{PairTest::GLOBAL_BOTH, {{{VisibleFunc, Func, CheckConstDeleted}}}};
// With no partner test, the static modifier of the new member is compared even if that member is
// no longer visible.
constexpr KeptMemberRule FUNC_STATIC_CHANGED{PairTest::OLD_ONLY, {{{VisibleFunc, nullptr, CheckFuncStatic}}}};
constexpr KeptMemberRule FUNC_OPEN_CHANGED{PairTest::OLD_ONLY, {{{VisibleFunc, nullptr, CheckFuncOpen}}}};
// Both sides must be public or protected, so a property that lost its visibility is left to
// VISIBILITY_CHANGED and gets no static entry.
constexpr KeptMemberRule PROP_STATIC_CHANGED{PairTest::OLD_ONLY,
                                             {{{PublicOrProtectedProp, PublicOrProtected, CheckPropStatic}}}};
// The member test carries half of this rule: it admits properties that were mut, and the check
// then asks whether the new one still is.
constexpr KeptMemberRule PROP_MUT_DELETED{PairTest::OLD_ONLY, {{{VisibleMutProp, nullptr, CheckMutDeleted}}}};
constexpr KeptMemberRule DEPRECATED_CHANGED{PairTest::GLOBAL_BOTH,
                                            {{{VisibleFuncOrProp, FuncOrProp, CheckDeprecation}}}};

} // namespace

bool CheckClassMemberOverridingAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(
        diff, ASTKind::CLASS_DECL, PairTest::VISIBLE, PairUnchanged::MEMBERS,
        [&](Ptr<Decl> oldClass, Ptr<Decl> newClass) {
            // The member lists are looked up by the old class, while the Dsl questions below are
            // put to the new class, where the added members stand.
            for (const Ptr<Decl>& member : diff.Members(oldClass).Added()) {
                if (!IsFuncOrPropDecl(member) || IsConstructorDecl(member)) {
                    continue;
                }
                // Constructors are gone and functions and properties remain, so this one flag is
                // enough to choose between the paired rule ids below.
                const bool func = IsFuncDecl(member);
                // The Dsl is asked only behind an open gate.
                auto overriding = [&](RuleId id) {
                    if (checks.IsOpen(id)) {
                        checks.Check(id, {member}, !dsl.IsOverridingMember(newClass, member));
                    }
                };
                // Static members are held against the overriding rule alone; the continue keeps
                // them from the abstract-member rule.
                if (IsStaticDecl(member)) {
                    overriding(func ? RuleId::ClassOverridingStaticFuncAdded : RuleId::ClassOverridingStaticPropAdded);
                    continue;
                }
                const RuleId withoutDefault = func ? RuleId::ClassMemberFuncWithoutDefaultAdded
                                                   : RuleId::ClassMemberPropWithoutDefaultAdded;
                // Fails when the added member overrides an abstract one. The overriding rule below
                // is checked independently, so a member can fail both.
                if (checks.IsOpen(withoutDefault)) {
                    checks.Check(withoutDefault, {member}, !dsl.OverridesAbstractMember(newClass, member));
                }
                overriding(func ? RuleId::ClassOverridingInstanceFuncAdded : RuleId::ClassOverridingInstancePropAdded);
            }
        });
    return checks.Result();
}

bool CheckClassOpenMemberAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, PairTest::GLOBAL_OLD, PairUnchanged::MEMBERS,
                        [&](Ptr<Decl> oldClass, Ptr<Decl>) {
                            MemberDiffView members = diff.Members(oldClass);
                            // The new counterpart of the last open function or property of the old class still kept.
                            Ptr<Decl> lastKept;
                            // The walk follows the old class's order and overwrites `lastKept`, so
                            // the last match wins. If the old open members are f and g and g was
                            // deleted, the result is the new f.
                            if (const auto* list = OwnedMembers(oldClass)) {
                                for (const auto& entry : *list) {
                                    const Decl& member = *entry;
                                    if (IsOpenDecl(&member) && IsFuncOrPropDecl(&member)) {
                                        // A deleted member has no partner and leaves the earlier
                                        // find in place.
                                        if (Ptr<Decl> partner = members.PartnerOf(&member)) {
                                            lastKept = partner;
                                        }
                                    }
                                }
                            }
                            // Without a kept open member there is no position to compare with, so
                            // nothing is reported for the class.
                            if (!lastKept) {
                                return;
                            }
                            for (const Ptr<Decl>& added : members.Added()) {
                                // Both positions come from the new class, so they can be compared.
                                // With f and g kept, an open h between them begins before g and
                                // fails; an h behind g passes.
                                if (IsFuncOrPropDecl(added) && !IsConstructorDecl(added) &&
                                    (IsOpenDecl(added) || IsAbstract(added)) && added->begin < lastKept->begin) {
                                    checks.Check(IsFuncDecl(added) ? RuleId::ClassOpenMemberFuncAdded
                                                                   : RuleId::ClassOpenMemberPropAdded,
                                                 {added}, false);
                                }
                            }
                        });
    return checks.Result();
}

bool ClassMemberRules::IsOrderedOpenMember::operator()(const OwnedPtr<Decl>& member) const
{
    // The `functions` flag picks the kind, so functions and properties are listed apart and a
    // property moved between two functions does not disturb their order.
    Ptr<const Node> node = member.get();
    // OPEN or ABSTRACT: the attribute set is not empty.
    return (functions ? IsFuncDecl(node) : IsPropDecl(node)) && !IsConstructorDecl(node) &&
        (IsOpenDecl(node) || IsAbstract(node));
}

// The result follows the declaration order, which the order check relies on. A node without a
// member list gives an empty result, just like one in which `accepts` takes nothing.
std::vector<std::string>
ClassMemberRules::CollectMemberMangledNames(Ptr<Node> node, Dsl& dsl,
                                            const std::function<bool(const OwnedPtr<Decl>&)>& accepts)
{
    std::vector<std::string> names;
    if (const auto* list = OwnedMembers(node)) {
        for (const auto& member : *list) {
            if (accepts(member)) {
                // The name is obtained through the Dsl, not read from the declaration's cached
                // mangledName as the interface rules do.
                names.push_back(dsl.GetMangledName(*member));
            }
        }
    }
    return names;
}

void CheckClassOpenInstanceMemberOrder(Dsl& dsl, Logger& logger, const Checker&, bool& result, Ptr<Node> oldClass,
                                       Ptr<Node> newClass, bool functions)
{
    using namespace ClassMemberRules;
    const RuleId id = functions ? RuleId::ClassOpenMemberFuncOrderChanged : RuleId::ClassOpenMemberPropOrderChanged;
    const IsOrderedOpenMember accepts(functions);
    // The same test is applied to both classes, so position i means the i-th open or abstract
    // member of the chosen kind on either side.
    const std::vector<std::string> oldNames = CollectMemberMangledNames(oldClass, dsl, accepts);
    const std::vector<std::string> newNames = CollectMemberMangledNames(newClass, dsl, accepts);
    // Lists of different lengths give nothing; of equal ones, every position after the first
    // difference whose names differ gives an entry.
    if (oldNames.size() != newNames.size()) {
        return;
    }
    RuleChecks checks(dsl, logger);
    bool seen = false;
    for (std::size_t i = 0; i < oldNames.size(); ++i) {
        const bool same = oldNames[i] == newNames[i];
        // The first difference passes and merely sets `seen`. For [a, b, c] against [b, a, c],
        // index 0 differs and passes, index 1 differs and fails, index 2 is equal and passes: one
        // entry for the swap. For [a, b] against [a, c], the lone difference gives no entry.
        checks.Check(id, {oldClass}, !seen || same);
        // Must follow the check. Set before it, the flag would make the first difference fail as
        // well.
        seen = seen || !same;
    }
    // The caller passes the same `result` for both kinds and for the following classes, so it is
    // narrowed here and not overwritten.
    result = result && checks.Result();
}

bool CheckClassOpenMemberOrder(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, PairTest::GLOBAL_BOTH, PairUnchanged::MEMBERS,
                        [&](Ptr<Decl> oldClass, Ptr<Decl> newClass) {
                            // Functions come before properties within a class, and each call works
                            // with its own RuleChecks, so a failure in the first does not hold
                            // back the second.
                            CheckClassOpenInstanceMemberOrder(dsl, logger, self, result, oldClass, newClass, true);
                            CheckClassOpenInstanceMemberOrder(dsl, logger, self, result, oldClass, newClass, false);
                        });
    return result;
}

bool CheckClassMemberPropDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, PairTest::GLOBAL_BOTH, PairUnchanged::MEMBERS,
                        [&](Ptr<Decl> oldClass, Ptr<Decl>) {
                            for (const Ptr<Decl>& deleted : diff.Members(oldClass).Deleted()) {
                                // A deleted public property fails whether static or not, a
                                // protected one only if it is not static. Properties that are
                                // neither public nor protected pass.
                                if (IsPropDecl(deleted) &&
                                    (IsPublicDecl(deleted) || (IsProtectedDecl(deleted) && !IsStaticDecl(deleted)))) {
                                    checks.Check(RuleId::ClassMemberPropDeleted, {deleted}, false);
                                }
                            }
                        });
    return checks.Result();
}

bool CheckClassMemberFrozenDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(FROZEN_DELETED, dsl, diff, logger);
}

bool CheckClassMemberVisibilityChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(VISIBILITY_CHANGED, dsl, diff, logger);
}

bool CheckClassMemberUnsafeAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(UNSAFE_ADDED, dsl, diff, logger);
}

bool CheckClassMemberConstAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(CONST_ADDED, dsl, diff, logger);
}

bool CheckClassMemberConstDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(CONST_DELETED, dsl, diff, logger);
}

bool CheckClassMemberFuncStaticChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    // One row covers static added and static deleted, since CheckFuncStatic checks both rules for
    // the pair.
    return RunKeptMemberRule(FUNC_STATIC_CHANGED, dsl, diff, logger);
}

bool CheckClassMemberFuncOpenChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(FUNC_OPEN_CHANGED, dsl, diff, logger);
}

bool CheckClassMemberPropStaticChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(PROP_STATIC_CHANGED, dsl, diff, logger);
}

bool CheckClassMemberPropMutDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunKeptMemberRule(PROP_MUT_DELETED, dsl, diff, logger);
}

bool CheckClassMemberDeprecatedChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    // The row handles functions, constructors and properties together; CheckDeprecation picks the
    // rule ids by the kind of the old member.
    return RunKeptMemberRule(DEPRECATED_CHANGED, dsl, diff, logger);
}
