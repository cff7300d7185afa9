// The comparison context handed to every rule: the two type managers, the two modes, and the
// type, signature, layout, initial-value and inherited-member comparisons of an old declaration
// with its new counterpart. In every two-type comparison the first operand belongs to the old
// side (resolved through the old type manager), the second to the new side.
#pragma once

#include <string>
#include <vector>

#include "quorvel/ast/decl.h"
#include "quorvel/ast/ty.h"
#include "quorvel/basic/ptr.h"

namespace Quorvel {
class TypeManager;
}

class Logger;
struct DeclPair;

// The canonical text of a type, the one two types of different compiler instances are compared
// by: aliases replaced by what they stand for (with their type arguments substituted into a
// generic target), function types taken apart so that aliases inside them are replaced too.
// `typeArgs` are substituted into a generic nominal type; top-level callers pass none.
std::string GetTypeString(Quorvel::TypeManager* manager, Quorvel::AST::Ty* ty,
                          const std::vector<Quorvel::AST::Ty*>& typeArgs = {});

class Dsl {
public:
    using Node = Quorvel::AST::Node;
    using Decl = Quorvel::AST::Decl;
    using Ty = Quorvel::AST::Ty;
    using Type = Quorvel::AST::Type;

    Dsl(Quorvel::TypeManager* oldTypeManager, Quorvel::TypeManager* newTypeManager, bool api, bool abi)
        : oldTypeManager(oldTypeManager), newTypeManager(newTypeManager), api(api), abi(abi)
    {
    }
    Dsl(const Dsl&) = delete;
    Dsl& operator=(const Dsl&) = delete;

    // Two types with generics always count as the same; otherwise the canonical texts decide.
    bool IsSameType(Ty* a, Ty* b) const;
    // Same raw name and same parameter types of the first parameter list.
    bool IsSameSignature(Quorvel::Ptr<Node> a, Quorvel::Ptr<Node> b) const;
    // `a` is a super type of `b` (display texts compared).
    bool IsSuperTypeOf(Ty* a, Ty* b) const;
    bool IsSameMemberLayout(Decl& oldDecl, Decl& newDecl) const;
    bool IsSameMember(Quorvel::Ptr<Decl> x, Quorvel::Ptr<Decl> y, bool inClass) const;
    bool IsSameInitValue(Quorvel::AST::VarDecl& x, Quorvel::AST::VarDecl& y) const;
    // A const or @Frozen constructor among the declaration's members.
    bool HasConstOrFrozenInit(Decl& decl) const;
    // The mangled-name field, filled first when empty.
    std::string GetMangledName(Decl& decl) const;

    // An abstract member reached through `node` that no earlier default member (collected in
    // `implemented`) provides.
    bool HasUnimplementedMember(Quorvel::Ptr<Type> node, std::vector<Quorvel::Ptr<Decl>>& implemented) const;
    // The new declaration inherits an interface the old one did not that brings an abstract member.
    bool HasUnimplementedInheritedMember(Quorvel::Ptr<Node> oldDecl, Quorvel::Ptr<Node> newDecl) const;
    // A non-abstract member matching `member` in the super type of `node`, at any depth.
    bool InheritsMember(Quorvel::Ptr<Type> node, Quorvel::Ptr<Decl> member) const;
    bool IsOverridingMember(Quorvel::Ptr<Node> decl, Quorvel::Ptr<Decl> member) const;
    // Whether the first member matching `member` met in the supers of `node` is abstract.
    bool InheritedMemberIsAbstract(Quorvel::Ptr<Type> node, Quorvel::Ptr<Decl> member) const;
    bool OverridesAbstractMember(Quorvel::Ptr<Node> decl, Quorvel::Ptr<Node> member) const;

    bool IsSameOrSuperType(Ty* a, Ty* b) const;
    bool IsSameFuncSignature(Quorvel::Ptr<Node> a, Quorvel::Ptr<Node> b) const;
    // Two call expressions with differing callee names (references on both sides) differ.
    bool IsSameCallee(Quorvel::AST::CallExpr& x, Quorvel::AST::CallExpr& y) const;

    // The generic comparers, one per declaration kind, each with its seven rules from a base id B
    // (functions 56, structs 63, enums 70, classes 77, interfaces 84, extends 119): generic
    // parameters added (B), deleted (B+1) or reordered (B+2), constraints added (B+3) or deleted
    // (B+4), a bound changed (B+5) or changed to one that is not a super type of the old (B+6).
    // Each compares pair.oldDecl with pair.newDecl, reports every failed check under its gate
    // with the two declarations and clears `result` for it (dsl/generic_compare.h).
    void CompareFuncGenerics(Logger& logger, bool& result, const DeclPair& pair) const;
    void CompareStructGenerics(Logger& logger, bool& result, const DeclPair& pair) const;
    void CompareEnumGenerics(Logger& logger, bool& result, const DeclPair& pair) const;
    void CompareClassGenerics(Logger& logger, bool& result, const DeclPair& pair) const;
    void CompareInterfaceGenerics(Logger& logger, bool& result, const DeclPair& pair) const;
    void CompareExtendGenerics(Logger& logger, bool& result, const DeclPair& pair) const;

    // The member matching of the inherited-member walks: both functions of the same signature
    // (the super type's member first), or both properties of the same name.
    bool MembersMatch(Quorvel::Ptr<Decl> superMember, Quorvel::Ptr<Decl> member) const;

    Quorvel::TypeManager* oldTypeManager;
    Quorvel::TypeManager* newTypeManager;
    // API compatibility is checked.
    bool api;
    // ABI compatibility is checked.
    bool abi;
};
