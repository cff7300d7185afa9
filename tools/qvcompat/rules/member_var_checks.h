// What the member-variable rules of structs and classes share: the variables of a type in
// declaration order, the let/var/const compatibility of a variable and its new counterpart, the
// initial-value check, and the deprecation terms.
#pragma once

#include <optional>
#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/rule_infos.h"

class Dsl;
class RuleChecks;

// The members of `decl` of kind var_decl in declaration order, without the STATIC ones when
// `excludeStatic`; empty for a null node or one that is no declaration.
std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> CollectMemberVars(Quorvel::Ptr<Quorvel::AST::Decl> decl,
                                                                bool excludeStatic);

// The PairUnchanged bits of a kept owner on which every check of a member-variable rule passes
// that fails only on a change of the members or of their variables (types, flags, initial values,
// visibility).
inline constexpr std::uint8_t MEMBER_VARIABLES_KEPT = PairUnchanged::MEMBERS | PairUnchanged::MEMBER_VARIABLES;

// A kept owner as the rules walk it: the old and the new declaration and the old one's members.
struct KeptOwner {
    Quorvel::Ptr<Quorvel::AST::Decl> oldDecl;
    Quorvel::Ptr<Quorvel::AST::Decl> newDecl;
    MemberDiffView members;
};

// Calls visit(owner) for every modified pair of `kind` whose old declaration passes `oldTest`
// (GLOBAL and visible, or visible, as the rule states), in the modified set's order, but for the
// pairs that kept all of `unchanged` (PairUnchanged bits): the rule's checks pass on them.
template <typename OldTest, typename Visit>
void ForEachKeptOwner(const Diff& diff, Quorvel::AST::ASTKind kind, std::uint8_t unchanged, OldTest oldTest,
                      Visit visit)
{
    const auto pairs = diff.ModifiedPairs(kind);
    const auto kept = diff.ModifiedPairsUnchanged(kind);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if ((kept[i] & unchanged) != unchanged && oldTest(pairs[i].first)) {
            visit(KeptOwner{pairs[i].first, pairs[i].second, diff.PairMembers(kind, i)});
        }
    }
}

// A variable declaration with (static) or without (instance) STATIC.
bool IsInstanceVar(Quorvel::Ptr<const Quorvel::AST::Decl> decl);
bool IsStaticVar(Quorvel::Ptr<const Quorvel::AST::Decl> decl);

// How a variable is declared.
enum class VarKind { LET, VAR, CONST, OTHER };
// OTHER for a node that is no variable declaration.
VarKind VarKindOf(Quorvel::Ptr<const Quorvel::AST::Decl> decl);

// A let variable may become var; a var stays var, a const stays const. Every other change (var to
// let or const, const to let or var, let to const, or a node that is no variable) is incompatible.
bool AreVarModifiersCompatible(Quorvel::Ptr<const Quorvel::AST::Decl> oldVar,
                               Quorvel::Ptr<const Quorvel::AST::Decl> newVar);

// The initial-value check of the variables of one old owner and its new counterpart: it fails
// for a variable whose initial value changed (Dsl::IsSameInitValue false) when both owners have a
// const or @Frozen constructor, unless the old variable is a named or member-variable parameter.
// The owners' constructors are looked at once, when a variable first needs it.
class InitialValueCheck {
public:
    InitialValueCheck(const Dsl& dsl, Quorvel::AST::Decl& oldOwner, Quorvel::AST::Decl& newOwner)
        : dsl(dsl), oldOwner(oldOwner), newOwner(newOwner)
    {
    }

    bool Passes(Quorvel::Ptr<Quorvel::AST::Decl> oldVar, Quorvel::Ptr<Quorvel::AST::Decl> newVar);

private:
    const Dsl& dsl;
    Quorvel::AST::Decl& oldOwner;
    Quorvel::AST::Decl& newOwner;
    std::optional<bool> ownersFrozen;
};

// The type of a static variable and its new counterpart, when it changed: `notSubtype` fails
// unless the old type is a super type of the new one; `classOrInterface` fails for such a narrower
// type unless both types are classes or interfaces.
void CheckStaticVarType(RuleChecks& checks, const Dsl& dsl, Quorvel::Ptr<Quorvel::AST::Decl> oldVar,
                        Quorvel::Ptr<Quorvel::AST::Decl> newVar, RuleId notSubtype, RuleId classOrInterface);

// How @Deprecated changed between a variable and its new counterpart.
struct DeprecationChange {
    // Deprecated on both sides, strict only on the new one.
    bool strictnessAdded = false;
    // Not deprecated before, deprecated strictly now.
    bool strictAdded = false;
};
DeprecationChange CompareDeprecation(Quorvel::Ptr<const Quorvel::AST::Decl> oldVar,
                                     Quorvel::Ptr<const Quorvel::AST::Decl> newVar);
