// The member rules of classes and interfaces: class member functions and constructors, return
// types and @Frozen accessors of class properties; interface member functions, where members
// were added to an interface and whether they need an implementation, the order of the surviving
// members, and interface properties.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/rules/member_changes.h"
#include "tools/qvcompat/rules/member_func_comparer.h"
#include "tools/qvcompat/rules/member_rules.h"
#include "tools/qvcompat/rules/param_comparers.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;

namespace {

bool IsFuncOrProp(Ptr<const Decl> member)
{
    return member->astKind == ASTKind::FUNC_DECL || member->astKind == ASTKind::PROP_DECL;
}

// The added members of an interface in the two places they can stand: before the old last
// member (inserted) or after it (appended); functions first, then properties, each in set order.
struct AddedPlaces {
    std::vector<Ptr<Decl>> inserted;
    std::vector<Ptr<Decl>> appended;
};

// Places every added member that `classified` accepts and no deleted member of its kind (that
// `sameKindDeleted` accepts) shares its name with, by its cached mangled name among the new
// member names: after the old last member's name, or anywhere when the old interface had no
// member, it is appended.
template <typename Classified, typename SameKindDeleted>
void PlaceAdded(const MemberDiffView& members, const std::vector<std::string>& oldNames,
    const std::vector<std::string>& newNames, Classified classified, SameKindDeleted sameKindDeleted, AddedPlaces& places)
{
    const std::string* last = oldNames.empty() ? nullptr : &oldNames.back();
    const auto deleted = members.Deleted();
    for (const Ptr<Decl>& member : members.Added()) {
        if (!classified(member)) {
            continue;
        }
        const bool sameNamed = std::any_of(deleted.begin(), deleted.end(),
            [&](const Ptr<Decl>& gone) { return sameKindDeleted(gone) && IsSameIdentifier(gone, member); });
        if (sameNamed) {
            continue;
        }
        bool after = last == nullptr;
        for (const std::string& name : newNames) {
            if (last != nullptr && name == *last) {
                after = true;
            } else if (name == member->mangledName) {
                (after ? places.appended : places.inserted).push_back(member);
            }
        }
    }
}

// Whether a string of the surviving names (those on both lists) stands at another index among
// the old survivors than among the new ones.
bool SurvivorsMoved(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames)
{
    const std::unordered_set<std::string> inNew(newNames.begin(), newNames.end());
    std::vector<const std::string*> oldSurvivors;
    for (const std::string& name : oldNames) {
        if (inNew.count(name) != 0) {
            oldSurvivors.push_back(&name);
        }
    }
    std::unordered_set<std::string> inOldSurvivors;
    for (const std::string* name : oldSurvivors) {
        inOldSurvivors.insert(*name);
    }
    // Each surviving name's indices among the new survivors.
    std::unordered_map<std::string, std::vector<std::size_t>> newIndices;
    std::size_t index = 0;
    for (const std::string& name : newNames) {
        if (inOldSurvivors.count(name) != 0) {
            newIndices[name].push_back(index++);
        }
    }
    for (std::size_t i = 0; i < oldSurvivors.size(); ++i) {
        const std::vector<std::size_t>& at = newIndices[*oldSurvivors[i]];
        if (std::any_of(at.begin(), at.end(), [i](std::size_t j) { return j != i; })) {
            return true;
        }
    }
    return false;
}

// The checks of an added interface member, inserted or appended.
void CheckAddedInterfaceMember(RuleChecks& checks, const Dsl& dsl, Ptr<Decl> owner, Ptr<Decl> member, bool inserted)
{
    const bool func = IsFuncDecl(member);
    const bool withDefault = HasAttribute(member, Attribute::DEFAULT);
    const bool isStatic = IsStaticDecl(member);
    const RuleId withoutDefault =
        func ? RuleId::InterfaceMemberFuncWithoutDefaultAdded : RuleId::InterfaceMemberPropWithoutDefaultAdded;
    const RuleId withoutDefaultApi = func ? RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly
                                          : RuleId::InterfaceMemberPropWithoutDefaultAddedApiOnly;
    const RuleId overriding = func ? (isStatic ? RuleId::InterfaceOverridingStaticFuncAdded
                                               : RuleId::InterfaceOverridingInstanceFuncAdded)
                                   : (isStatic ? RuleId::InterfaceOverridingStaticPropAdded
                                               : RuleId::InterfaceOverridingInstancePropAdded);
    const RuleId addedDefault = func ? RuleId::InterfaceMemberFuncAdded : RuleId::InterfaceMemberPropAdded;
    if (inserted && !withDefault) {
        checks.Check(withoutDefault, {member}, false);
        return;
    }
    if (checks.IsOpen(overriding)) {
        checks.Check(overriding, {member}, !dsl.IsOverridingMember(owner, member));
    }
    const bool overridesAbstract = withDefault && dsl.OverridesAbstractMember(owner, member);
    if (inserted) {
        checks.Check(addedDefault, {member}, overridesAbstract);
    }
    // Fails for a member appended without a default, and for a default member that implements an
    // inherited abstract one.
    checks.Check(withoutDefaultApi, {member}, withDefault && !overridesAbstract);
}

void CheckInterfaceFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self, bool& result,
    Ptr<Decl> owner, Ptr<Decl> counterpart)
{
    CheckMemberFuncs(dsl, logger, self, result, {owner, counterpart, &diff});
    const MemberDiffView members = diff.Members(owner);
    RuleChecks checks(dsl, logger);
    const std::vector<std::string> oldNames = CollectCachedMemberMangledNames(owner);
    const std::vector<std::string> newNames = CollectCachedMemberMangledNames(counterpart);
    if (!members.Added().empty()) {
        AddedPlaces places;
        PlaceAdded(
            members, oldNames, newNames, [](const Ptr<Decl>& m) { return IsFuncDecl(m); },
            [](const Ptr<Decl>& m) { return IsFuncDecl(m); }, places);
        auto visibleProp = [&diff](const Ptr<Decl>& m) { return IsPropDecl(m) && diff.IsVisibleOutsideModule(m); };
        PlaceAdded(members, oldNames, newNames, visibleProp, visibleProp, places);
        for (const Ptr<Decl>& member : places.inserted) {
            CheckAddedInterfaceMember(checks, dsl, owner, member, true);
        }
        for (const Ptr<Decl>& member : places.appended) {
            CheckAddedInterfaceMember(checks, dsl, owner, member, false);
        }
    }
    if (checks.IsOpen(RuleId::InterfaceMemberOrderChanged)) {
        checks.Check(RuleId::InterfaceMemberOrderChanged, {owner}, !SurvivorsMoved(oldNames, newNames));
    }
    for (const auto& [before, after] : members.KeptPairs()) {
        if (!IsFuncDecl(before) || !diff.IsVisibleOutsideModule(before)) {
            continue;
        }
        const MemberChange c{before, after};
        if (c.ConstChanged()) {
            checks.Check(RuleId::InterfaceMemberFuncConstDeleted, c.Nodes(), IsConstDecl(after));
            checks.Check(RuleId::InterfaceMemberFuncConstAdded, c.Nodes(), IsConstDecl(before));
        }
        checks.Check(RuleId::InterfaceMemberStaticDeleted, c.Nodes(), !c.Deleted(Attribute::STATIC));
        checks.Check(RuleId::InterfaceMemberStaticAdded, c.Nodes(), !c.Added(Attribute::STATIC));
        checks.Check(RuleId::InterfaceMemberMutDeleted, c.Nodes(), !c.Deleted(Attribute::MUT));
        checks.Check(RuleId::InterfaceMemberFuncMutAdded, c.Nodes(), !c.Added(Attribute::MUT));
        checks.Check(RuleId::InterfaceMemberFuncUnsafeAdded, c.Nodes(), !c.Added(Attribute::UNSAFE));
        checks.Check(RuleId::InterfaceMemberFuncFrozenDeleted, c.Nodes(), !c.FrozenDeleted());
        checks.Check(RuleId::InterfaceMemberFuncDeprecatedChanged, c.Nodes(), !c.StrictDeprecationAdded());
        if (checks.IsOpen(RuleId::FuncReturnTypeChanged)) {
            checks.Check(RuleId::FuncReturnTypeChanged, c.Nodes(),
                dsl.IsSameType(GetReturnTy(before).get(), GetReturnTy(after).get()));
        }
        if (AreBothConstOrFrozen(before, after)) {
            checks.Check(RuleId::ConstOrFrozenFuncBodyChanged, c.Nodes(), c.SameBody());
        }
    }
    result = result && checks.Result();
}

} // namespace

std::vector<std::string> CollectCachedMemberMangledNames(Ptr<const Decl> iface)
{
    std::vector<std::string> names;
    for (const Ptr<Decl>& member : iface->GetMemberDeclPtrs()) {
        if (IsFuncOrProp(member)) {
            names.push_back(member->mangledName);
        }
    }
    return names;
}

bool CheckClassMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachTypePair(diff, ASTKind::CLASS_DECL, TypePairTest::BOTH_GLOBAL_VISIBLE, [&](Ptr<Decl> owner, Ptr<Decl> counterpart) {
        CheckMemberFuncs(dsl, logger, self, result, {owner, counterpart, &diff});
        for (const auto& [before, after] : diff.Members(owner).KeptPairs()) {
            if (!IsFuncDecl(before) || !diff.IsVisibleOutsideModule(before)) {
                continue;
            }
            CheckReturnType(dsl, logger, result, {before, after});
            if (AreBothConstOrFrozen(before, after)) {
                const MemberChange c{before, after};
                checks.Check(RuleId::ConstOrFrozenFuncBodyChanged, c.Nodes(), c.SameBody());
            }
        }
    });
    return result && checks.Result();
}

bool CheckClassMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachTypePair(diff, ASTKind::CLASS_DECL, TypePairTest::BOTH_GLOBAL_VISIBLE, [&](Ptr<Decl> owner, Ptr<Decl>) {
        for (const auto& [before, after] : diff.Members(owner).KeptPairs()) {
            if (!IsPropDecl(before) || !diff.IsVisibleOutsideModule(before) || !IsPropDecl(after)) {
                continue;
            }
            if (checks.IsOpen(RuleId::ClassMemberPropReturnTypeChanged)) {
                checks.Check(RuleId::ClassMemberPropReturnTypeChanged, {before, after},
                    dsl.IsSameType(GetTy(before).get(), GetTy(after).get()));
            }
            CheckFrozenPropAccessors(dsl, logger, result, {before, after});
        }
    });
    return result && checks.Result();
}

bool CheckInterfaceMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    ForEachTypePair(diff, ASTKind::INTERFACE_DECL, TypePairTest::BOTH_GLOBAL_VISIBLE,
        [&](Ptr<Decl> owner, Ptr<Decl> counterpart) { CheckInterfaceFuncs(dsl, diff, logger, self, result, owner, counterpart); });
    return result;
}

bool CheckInterfaceMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachTypePair(diff, ASTKind::INTERFACE_DECL, TypePairTest::OLD_GLOBAL_VISIBLE, [&](Ptr<Decl> owner, Ptr<Decl>) {
        const MemberDiffView members = diff.Members(owner);
        for (const Ptr<Decl>& gone : members.Deleted()) {
            if (IsPropDecl(gone) && diff.IsVisibleOutsideModule(gone)) {
                checks.Check(RuleId::InterfaceMemberPropDeleted, {gone}, false);
            }
        }
        for (const auto& [before, after] : members.KeptPairs()) {
            if (!IsPropDecl(before) || !diff.IsVisibleOutsideModule(before) || !IsPropDecl(after)) {
                continue;
            }
            const MemberChange c{before, after};
            checks.Check(RuleId::InterfaceMemberStaticDeleted, c.Nodes(), !c.Deleted(Attribute::STATIC));
            checks.Check(RuleId::InterfaceMemberStaticAdded, c.Nodes(), !c.Added(Attribute::STATIC));
            checks.Check(RuleId::InterfaceMemberMutDeleted, c.Nodes(), !c.Deleted(Attribute::MUT));
            checks.Check(RuleId::InterfaceMemberPropMutAdded, c.Nodes(), !c.Added(Attribute::MUT));
            checks.Check(RuleId::InterfaceMemberPropDeprecatedChanged, c.Nodes(), !c.StrictDeprecationAdded());
            checks.Check(RuleId::InterfaceMemberPropFrozenDeleted, c.Nodes(), !c.FrozenDeleted());
            if (checks.IsOpen(RuleId::InterfaceMemberPropReturnTypeChanged)) {
                checks.Check(RuleId::InterfaceMemberPropReturnTypeChanged, c.Nodes(),
                    dsl.IsSameType(GetTy(before).get(), GetTy(after).get()));
            }
            CheckFrozenPropAccessors(dsl, logger, result, {before, after});
        }
    });
    return result && checks.Result();
}
