// The member rules of classes and interfaces: class member functions and constructors, return
// types and @Frozen accessors of class properties; interface member functions, where members
// were added to an interface and whether they need an implementation, the order of the surviving
// members, and interface properties.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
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

// The mangled names cached in the functions and properties of an interface, in member order.
// Reads the member list in place (a declaration of another kind has none).
std::vector<std::string_view> CachedNames(Ptr<const Decl> iface)
{
    // The entries are views onto the declarations' own mangledName, not copies, so the list must
    // not outlive the interface or a change to those names.
    std::vector<std::string_view> names;
    const auto* decl = Quorvel::AST::NodeAs<Quorvel::AST::InterfaceDecl>(&*iface);
    // An interface without a body gives the same empty list as a node of another kind. PlaceAdded
    // reads an empty old list as an interface with no old member and appends whatever it places.
    if (decl == nullptr || !decl->body) {
        return names;
    }
    names.reserve(decl->body->decls.size());
    for (const auto& entry : decl->body->decls) {
        // A null member raises NullPointerException.
        const Decl& member = *Ptr<const Decl>(entry.get());
        // Members that are neither functions nor properties are dropped here, so they take no
        // index when SurvivorsMoved compares the two orders.
        if (IsFuncOrPropDecl(&member)) {
            names.emplace_back(member.mangledName);
        }
    }
    return names;
}

// The added members of an interface in the two places they can stand: before the old last
// member (inserted) or after it (appended); functions first, then properties, each in set order.
struct AddedPlaces {
    // CheckAddedInterfaceMember is stricter with this list than with the other: without a default
    // a member fails at once, and with one it still fails one of two rules.
    std::vector<Ptr<Decl>> inserted;
    std::vector<Ptr<Decl>> appended;
};

// Places every added member that `classified` accepts and no deleted member of its kind (that
// `sameKindDeleted` accepts) shares its name with, by its cached mangled name among the new
// member names: after the old last member's name, or anywhere when the old interface had no
// member, it is appended.
template <typename Classified, typename SameKindDeleted>
void PlaceAdded(const MemberDiffView& members, const std::vector<std::string_view>& oldNames,
                const std::vector<std::string_view>& newNames, Classified classified, SameKindDeleted sameKindDeleted,
                AddedPlaces& places)
{
    // Null stands for an old interface without functions or properties. There is then no last name
    // to wait for, and `after` starts out true below.
    const std::string_view* last = oldNames.empty() ? nullptr : &oldNames.back();
    const auto deleted = members.Deleted();
    for (const Ptr<Decl>& member : members.Added()) {
        if (!classified(member)) {
            continue;
        }
        // A deleted and an added member of one kind with the same identifier are taken as a
        // change, not as an addition. If a function f goes and another f with a different mangled
        // name comes, the new f reaches neither list.
        const bool sameNamed = std::any_of(deleted.begin(), deleted.end(), [&](const Ptr<Decl>& gone) {
            return sameKindDeleted(gone) && IsSameIdentifier(gone, member);
        });
        if (sameNamed) {
            continue;
        }
        bool after = last == nullptr;
        // With old names [a, b] and new names [a, x, b, y], x is met before b and is inserted,
        // while y is met after it and is appended. If b itself was deleted, as in [a, x], the flag
        // stays false and x counts as inserted. An added member whose name is not in `newNames`
        // lands in neither list.
        for (std::string_view name : newNames) {
            if (last != nullptr && name == *last) {
                after = true;
            } else if (name == member->mangledName) {
                (after ? places.appended : places.inserted).push_back(member);
            }
        }
    }
}

// Short lists are compared pair by pair without an allocation, longer ones through a sorted copy.
// Both ways give the same answer, so the limit affects the cost alone.
bool HasRepeatedName(const std::vector<std::string_view>& names)
{
    constexpr std::size_t PAIRWISE_LIMIT = 16;
    if (names.size() <= PAIRWISE_LIMIT) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The search starts behind index i, so a name is not matched with itself. At the last
            // index the range is empty and nothing is found.
            if (std::find(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end(), names[i]) != names.end()) {
                return true;
            }
        }
        return false;
    }
    // Sorting needs a copy because the caller's list carries the member order. The copy holds
    // views, so no name text is duplicated.
    std::vector<std::string_view> sorted(names);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// Whether a name of the survivors (the names on both lists) stands at another index among the old
// survivors than among the new ones.
bool SurvivorsMoved(const std::vector<std::string_view>& oldNames, const std::vector<std::string_view>& newNames)
{
    // Equal lists skip the sets and the map below. The answer is the one the long way would give:
    // with equal lists, a name can have a differing index only if it is repeated.
    if (oldNames == newNames) {
        // All survive at their places; a name met twice also stands at the other's index.
        return HasRepeatedName(oldNames);
    }
    // Names on one list alone drop out before indices are compared, so an insertion or a deletion
    // is no move. Old [a, b, c] against new [a, x, c] leaves [a, c] on both sides and gives false;
    // against new [c, a, b], a stands at 1 instead of 0 and the answer is true.
    const std::unordered_set<std::string_view> inNew(newNames.begin(), newNames.end());
    std::vector<std::string_view> oldSurvivors;
    for (std::string_view name : oldNames) {
        if (inNew.count(name) != 0) {
            oldSurvivors.push_back(name);
        }
    }
    const std::unordered_set<std::string_view> inOldSurvivors(oldSurvivors.begin(), oldSurvivors.end());
    // Each surviving name's indices among the new survivors.
    std::unordered_map<std::string_view, std::vector<std::size_t>> newIndices;
    // The index advances for survivors alone, so a new name standing between two of them does not
    // shift the ones behind it.
    std::size_t index = 0;
    for (std::string_view name : newNames) {
        if (inOldSurvivors.count(name) != 0) {
            newIndices[name].push_back(index++);
        }
    }
    for (std::size_t i = 0; i < oldSurvivors.size(); ++i) {
        // The lookup adds no empty entry: an old survivor is by construction in `newNames` too, so
        // the loop above gave it at least one index.
        const std::vector<std::size_t>& at = newIndices[oldSurvivors[i]];
        // One differing index is enough, so a name that the new list repeats counts as moved: old
        // [a] against new [a, a] gives a the indices 0 and 1, and 1 is not 0.
        if (std::any_of(at.begin(), at.end(), [i](std::size_t j) { return j != i; })) {
            return true;
        }
    }
    return false;
}

// The checks a kept interface function and a kept interface property share: static deleted or
// added, mut deleted.
void CheckStaticAndMutDeleted(RuleChecks& checks, const MemberChange& c)
{
    // The last argument is the condition that must hold; false fails the rule. An added mut is
    // left to the callers, because functions and properties report it under different rules.
    c.Check(checks, RuleId::InterfaceMemberStaticDeleted, !c.Deleted(Attribute::STATIC));
    c.Check(checks, RuleId::InterfaceMemberStaticAdded, !c.Added(Attribute::STATIC));
    c.Check(checks, RuleId::InterfaceMemberMutDeleted, !c.Deleted(Attribute::MUT));
}

// The checks of an added interface member, inserted or appended.
void CheckAddedInterfaceMember(RuleChecks& checks, const Dsl& dsl, Ptr<Decl> owner, Ptr<Decl> member, bool inserted)
{
    const bool func = IsFuncDecl(member);
    const bool withDefault = HasAttribute(member, Attribute::DEFAULT);
    const bool isStatic = IsStaticDecl(member);
    const RuleId withoutDefault = func ? RuleId::InterfaceMemberFuncWithoutDefaultAdded
                                       : RuleId::InterfaceMemberPropWithoutDefaultAdded;
    const RuleId withoutDefaultApi = func ? RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly
                                          : RuleId::InterfaceMemberPropWithoutDefaultAddedApiOnly;
    // Kind and static together pick one of four rules, so a member is held against a single
    // overriding rule.
    const RuleId overriding = func
        ? (isStatic ? RuleId::InterfaceOverridingStaticFuncAdded : RuleId::InterfaceOverridingInstanceFuncAdded)
        : (isStatic ? RuleId::InterfaceOverridingStaticPropAdded : RuleId::InterfaceOverridingInstancePropAdded);
    const RuleId addedDefault = func ? RuleId::InterfaceMemberFuncAdded : RuleId::InterfaceMemberPropAdded;
    // The return keeps a member inserted without a default to this one entry; the overriding rule
    // and the two rules on defaults are not tried for it.
    if (inserted && !withDefault) {
        checks.Check(withoutDefault, {member}, false);
        return;
    }
    if (checks.IsOpen(overriding)) {
        checks.Check(overriding, {member}, !dsl.IsOverridingMember(owner, member));
    }
    // Without a default the && leaves the Dsl unasked and the value false.
    const bool overridesAbstract = withDefault && dsl.OverridesAbstractMember(owner, member);
    if (inserted) {
        // An inserted member that gets here has a default, and it fails exactly one of the two
        // remaining rules: this one when it overrides no abstract member, the one below when it
        // does. An appended default member that overrides nothing abstract passes.
        checks.Check(addedDefault, {member}, overridesAbstract);
    }
    // Fails for a member appended without a default, and for a default member that implements an
    // inherited abstract one.
    checks.Check(withoutDefaultApi, {member}, withDefault && !overridesAbstract);
}

void CheckInterfaceFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self, bool& result, Ptr<Decl> owner,
                         Ptr<Decl> counterpart, const MemberDiffView& members)
{
    // The shared function checks fold their outcome into `result`, while the rules below gather in
    // `checks`; the two are joined on the last line.
    CheckMemberFuncs(dsl, logger, self, result, {owner, counterpart, &diff}, members);
    RuleChecks checks(dsl, logger);
    const std::vector<std::string_view> oldNames = CachedNames(owner);
    const std::vector<std::string_view> newNames = CachedNames(counterpart);
    if (!members.Added().empty()) {
        AddedPlaces places;
        // Functions are placed whatever their visibility, unlike the properties in the next call.
        PlaceAdded(
            members, oldNames, newNames, [](const Ptr<Decl>& m) { return IsFuncDecl(m); },
            [](const Ptr<Decl>& m) { return IsFuncDecl(m); }, places);
        // One test serves both roles, so a deleted property that was not visible outside the
        // module does not keep an added one of the same name from being placed.
        auto visibleProp = [&diff](const Ptr<Decl>& m) { return IsPropDecl(m) && diff.IsVisibleOutsideModule(m); };
        PlaceAdded(members, oldNames, newNames, visibleProp, visibleProp, places);
        // Because functions were placed before properties, the entries come as inserted functions,
        // inserted properties, appended functions, appended properties. Swapping the calls or the
        // loops would reorder the report.
        for (const Ptr<Decl>& member : places.inserted) {
            CheckAddedInterfaceMember(checks, dsl, owner, member, true);
        }
        for (const Ptr<Decl>& member : places.appended) {
            CheckAddedInterfaceMember(checks, dsl, owner, member, false);
        }
    }
    // The order is one check for the whole interface, reported on the old declaration however many
    // members moved. A closed gate also spares building the sets.
    if (checks.IsOpen(RuleId::InterfaceMemberOrderChanged)) {
        checks.Check(RuleId::InterfaceMemberOrderChanged, {owner}, !SurvivorsMoved(oldNames, newNames));
    }
    for (const auto& [before, after] : members.KeptPairs()) {
        // The test looks at the old member alone, so a function that was hidden before and is
        // visible now is left out.
        if (!IsFuncDecl(before) || !diff.IsVisibleOutsideModule(before)) {
            continue;
        }
        const MemberChange c{before, after};
        // A lost const fails the first check and passes the second; a gained const does the
        // reverse.
        if (c.ConstChanged()) {
            c.Check(checks, RuleId::InterfaceMemberFuncConstDeleted, IsConstDecl(after));
            c.Check(checks, RuleId::InterfaceMemberFuncConstAdded, IsConstDecl(before));
        }
        CheckStaticAndMutDeleted(checks, c);
        c.Check(checks, RuleId::InterfaceMemberFuncMutAdded, !c.Added(Attribute::MUT));
        c.Check(checks, RuleId::InterfaceMemberFuncUnsafeAdded, !c.Added(Attribute::UNSAFE));
        c.Check(checks, RuleId::InterfaceMemberFuncFrozenDeleted, !c.FrozenDeleted());
        c.Check(checks, RuleId::InterfaceMemberFuncDeprecatedChanged, !c.StrictDeprecationAdded());
        if (checks.IsOpen(RuleId::FuncReturnTypeChanged)) {
            c.Check(checks, RuleId::FuncReturnTypeChanged,
                    dsl.IsSameType(GetReturnTy(before).get(), GetReturnTy(after).get()));
        }
        // Bodies are compared only if both versions are const or frozen. A function that has just
        // gained or lost that state does not fail here for a new body.
        if (AreBothConstOrFrozen(before, after)) {
            c.Check(checks, RuleId::ConstOrFrozenFuncBodyChanged, c.SameBody());
        }
    }
    // The checks have run by now, so a `result` that is already false does not cost the report an
    // entry.
    result = result && checks.Result();
}

} // namespace

// The names are copied into owning strings, so this list may be kept after the interface is gone,
// unlike the views of CachedNames.
std::vector<std::string> CollectCachedMemberMangledNames(Ptr<const Decl> iface)
{
    const std::vector<std::string_view> names = CachedNames(iface);
    return std::vector<std::string>(names.begin(), names.end());
}

bool CheckClassMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    // One object collects the body rule over the selected classes, while the shared helpers write
    // to `result`. The return value needs both.
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, PairTest::GLOBAL_BOTH, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl> owner, Ptr<Decl> counterpart, const MemberDiffView& members) {
                            CheckMemberFuncs(dsl, logger, self, result, {owner, counterpart, &diff}, members);
                            for (const auto& [before, after] : members.KeptPairs()) {
                                if (!IsFuncDecl(before) || !diff.IsVisibleOutsideModule(before)) {
                                    continue;
                                }
                                CheckReturnType(dsl, logger, result, {before, after});
                                // The helpers above do not see this rule's outcome; it goes to
                                // `checks` and so must be part of the return value.
                                if (AreBothConstOrFrozen(before, after)) {
                                    const MemberChange c{before, after};
                                    c.Check(checks, RuleId::ConstOrFrozenFuncBodyChanged, c.SameBody());
                                }
                            }
                        });
    return result && checks.Result();
}

bool CheckClassMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, PairTest::GLOBAL_BOTH, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl>, Ptr<Decl>, const MemberDiffView& members) {
                            for (const auto& [before, after] : members.KeptPairs()) {
                                // Both sides must be properties, because the type and the
                                // accessors are read from both. A property whose partner is of
                                // another kind is passed over.
                                if (!IsPropDecl(before) || !diff.IsVisibleOutsideModule(before) || !IsPropDecl(after)) {
                                    continue;
                                }
                                if (checks.IsOpen(RuleId::ClassMemberPropReturnTypeChanged)) {
                                    checks.Check(RuleId::ClassMemberPropReturnTypeChanged, {before, after},
                                                 dsl.IsSameType(GetTy(before).get(), GetTy(after).get()));
                                }
                                // This runs whether or not the type rule is open, and puts its
                                // outcome in `result`, not in `checks`.
                                CheckFrozenPropAccessors(dsl, logger, result, {before, after});
                            }
                        });
    return result && checks.Result();
}

bool CheckInterfaceMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    ForEachSelectedPair(diff, ASTKind::INTERFACE_DECL, PairTest::GLOBAL_BOTH, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl> owner, Ptr<Decl> counterpart, const MemberDiffView& members) {
                            // Each call makes its own RuleChecks and ANDs it into `result`, so a
                            // failure in one interface does not stop the checks of the next.
                            CheckInterfaceFuncs(dsl, diff, logger, self, result, owner, counterpart, members);
                        });
    return result;
}

bool CheckInterfaceMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    // The selection is GLOBAL_OLD_ONLY here, while the three other rule functions above use
    // GLOBAL_BOTH, so functions and properties may be checked on different sets of interfaces.
    ForEachSelectedPair(diff, ASTKind::INTERFACE_DECL, PairTest::GLOBAL_OLD_ONLY, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl> owner, Ptr<Decl>, const MemberDiffView& members) {
                            for (const Ptr<Decl>& gone : members.Deleted()) {
                                // Deletion of a visible property fails without further conditions.
                                // Deleted functions are not looked at here.
                                if (IsPropDecl(gone) && diff.IsVisibleOutsideModule(gone)) {
                                    checks.Check(RuleId::InterfaceMemberPropDeleted, {gone}, false);
                                }
                            }
                            for (const auto& [before, after] : members.KeptPairs()) {
                                if (!IsPropDecl(before) || !diff.IsVisibleOutsideModule(before) || !IsPropDecl(after)) {
                                    continue;
                                }
                                const MemberChange c{before, after};
                                CheckStaticAndMutDeleted(checks, c);
                                // The mut rule for properties completes the shared checks above,
                                // which cover a deleted mut but not an added one.
                                c.Check(checks, RuleId::InterfaceMemberPropMutAdded, !c.Added(Attribute::MUT));
                                c.Check(checks, RuleId::InterfaceMemberPropDeprecatedChanged,
                                        !c.StrictDeprecationAdded());
                                c.Check(checks, RuleId::InterfaceMemberPropFrozenDeleted, !c.FrozenDeleted());
                                if (checks.IsOpen(RuleId::InterfaceMemberPropReturnTypeChanged)) {
                                    c.Check(checks, RuleId::InterfaceMemberPropReturnTypeChanged,
                                            dsl.IsSameType(GetTy(before).get(), GetTy(after).get()));
                                }
                                CheckFrozenPropAccessors(dsl, logger, result, {before, after});
                            }
                        });
    return result && checks.Result();
}
