// Constructors of kept enums visible outside the module: deleted, moved, or added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/rules/declaration_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::OwnedPtr;
using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::EnumDecl;
using Quorvel::AST::NodeAs;

namespace {

// Past this many constructors the layout of an enum changes.
constexpr std::size_t LAYOUT_CONSTRUCTOR_LIMIT = 256;

const EnumDecl* AsEnum(Ptr<Decl> decl)
{
    return IsEnumDecl(decl) ? NodeAs<EnumDecl>(decl.get()) : nullptr;
}

// Whether `member` is in `members`, a view in address order.
bool ContainsByAddress(std::span<const Ptr<Decl>> members, const Decl* member)
{
    auto found = std::lower_bound(members.begin(), members.end(), member, [](const Ptr<Decl>& m, const Decl* d) {
        return std::less<const Decl*>{}(m.get(), d);
    });
    return found != members.end() && found->get() == member;
}

// Pairs whose member lists, enum constructors included, are the same position by position
// (PairUnchanged::MEMBERS): no constructor was deleted, added or moved, and none of the rules can
// fail on them.
constexpr std::uint8_t SAME_CONSTRUCTORS = PairUnchanged::MEMBERS;

} // namespace

bool CheckEnumCtorDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::ENUM_DECL, SIDE_VISIBLE, SIDE_ANY,
        [&](Ptr<Decl> oldEnum, Ptr<Decl>) {
            for (const Ptr<Decl>& member : diff.Members(oldEnum).Deleted()) {
                if (HasAttribute(member, Attribute::ENUM_CONSTRUCTOR)) {
                    checks.Check(RuleId::EnumCtorDeleted, {member}, false);
                }
            }
        },
        SAME_CONSTRUCTORS);
    return checks.Result();
}

bool CheckEnumCtorOrder(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    if (!checks.IsOpen(RuleId::EnumCtorOrderChanged)) {
        return true;
    }
    ForEachModifiedPair(
        diff, ASTKind::ENUM_DECL, SIDE_VISIBLE, SIDE_ANY,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
            const EnumDecl* oldEnum = AsEnum(oldDecl);
            const EnumDecl* newEnum = AsEnum(newDecl);
            if (oldEnum == nullptr || newEnum == nullptr) {
                return;
            }
            // Read only when a position holds another constructor.
            std::optional<MemberDiffView> members;
            const std::size_t common = std::min(oldEnum->constructors.size(), newEnum->constructors.size());
            for (std::size_t i = 0; i < common; ++i) {
                const Ptr<Decl> oldCtor = oldEnum->constructors[i];
                const Ptr<Decl> newCtor = newEnum->constructors[i];
                if (oldCtor->mangledName == newCtor->mangledName) {
                    continue;
                }
                if (!members) {
                    members = diff.Members(oldDecl);
                }
                // Another constructor at this place, while the one that stood here is kept unchanged
                // elsewhere.
                const Ptr<Decl> partner = members->PartnerOf(oldCtor);
                if (partner) {
                    checks.Check(RuleId::EnumCtorOrderChanged, {oldCtor, newCtor},
                                 !dsl.IsSameType(GetTy(oldCtor).get(), GetTy(partner).get()));
                }
            }
        },
        SAME_CONSTRUCTORS);
    return checks.Result();
}

bool CheckEnumCtorAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::ENUM_DECL, SIDE_VISIBLE, SIDE_VISIBLE,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
            const EnumDecl& oldEnum = *NodeAs<EnumDecl>(oldDecl.get());
            const EnumDecl& newEnum = *NodeAs<EnumDecl>(newDecl.get());
            const bool grows = oldEnum.constructors.size() <= LAYOUT_CONSTRUCTOR_LIMIT &&
                newEnum.constructors.size() > LAYOUT_CONSTRUCTOR_LIMIT;
            checks.Check(RuleId::NonExhaustiveEnumCtorAdded, {oldDecl, newDecl}, !grows);
            const bool noFuncs = std::none_of(oldEnum.constructors.begin(), oldEnum.constructors.end(),
                                              [](const OwnedPtr<Decl>& ctor) { return IsFuncDecl(ctor); });
            const bool nonExhaustive = oldEnum.hasEllipsis && newEnum.hasEllipsis;
            const std::span<const Ptr<Decl>> added = diff.Members(oldDecl).Added();
            auto isAdded = [added](const OwnedPtr<Decl>& ctor) { return ContainsByAddress(added, ctor.get()); };
            for (const Ptr<Decl>& ctor : added) {
                if (!HasAttribute(ctor, Attribute::ENUM_CONSTRUCTOR)) {
                    continue;
                }
                checks.Check(RuleId::ExhaustiveEnumCtorAdded, {ctor}, nonExhaustive);
                // The first constructor with parameters in an enum that had none changes the layout;
                // otherwise a non-exhaustive enum takes constructors at its end.
                const bool firstFunc = noFuncs && IsFuncDecl(ctor);
                const bool passed = firstFunc || !nonExhaustive ? !nonExhaustive
                                                                : IsInAddedTail(ctor, newEnum.constructors, isAdded);
                checks.Check(RuleId::NonExhaustiveEnumCtorAdded, {ctor}, passed);
            }
        },
        SAME_CONSTRUCTORS);
    return checks.Result();
}
