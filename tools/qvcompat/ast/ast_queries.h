// Small questions the diff, the report and the rules ask of AST nodes. All are queries; a null
// node gives false, zero, null or the empty text unless a comment says otherwise. Following a
// null that the front end's data must not hold raises Quorvel::NullPointerException.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "quorvel/ast/decl.h"
#include "quorvel/ast/package.h"
#include "quorvel/ast/ty.h"
#include "tools/qvcompat/ast/decl_sets.h"

namespace QvAst {

using Quorvel::OwnedPtr;
using Quorvel::Ptr;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

// Attribute bits the checker tests that the front end leaves unnamed.
inline constexpr unsigned int ATTRIBUTE_5 = 5;
inline constexpr unsigned int ATTRIBUTE_21 = 21;
inline constexpr unsigned int ATTRIBUTE_47 = 47;

} // namespace QvAst

// Kind tests (the kind byte only).
bool IsFuncDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsClassDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsInterfaceDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsExtendDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsEnumDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsStructDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsTypeAliasDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsVarDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsPropDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsImportSpec(QvAst::Ptr<const QvAst::Node> node);

// Attribute tests.
bool HasAttributeBit(QvAst::Ptr<const QvAst::Node> node, unsigned int bit);
bool HasAttribute(QvAst::Ptr<const QvAst::Node> node, Quorvel::AST::Attribute attr);
bool IsGlobalDecl(QvAst::Ptr<const QvAst::Node> node);
bool HasAttribute5(QvAst::Ptr<const QvAst::Node> node);
bool IsStaticDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsPublicDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsProtectedDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsPublicOrProtectedDecl(QvAst::Ptr<const QvAst::Node> node);
bool IsOpenDecl(QvAst::Ptr<const QvAst::Node> node);
bool HasAttribute21(QvAst::Ptr<const QvAst::Node> node);
bool IsMutDecl(QvAst::Ptr<const QvAst::Node> node);
// CONSTRUCTOR set: init functions, primary constructors and their init.
bool IsConstructorDecl(QvAst::Ptr<const QvAst::Node> node);
// A function declaration with CONSTRUCTOR (a primary constructor itself is none).
bool IsConstructorFunc(QvAst::Ptr<const QvAst::Node> node);
// A function or a property declaration.
bool IsFuncOrPropDecl(QvAst::Ptr<const QvAst::Node> node);
// {UNSAFE, C} and {attribute 47, C}; the declaration must not be null.
std::pair<bool, bool> GetUnsafeAndCAttributes(QvAst::Ptr<const QvAst::Decl> decl);
std::pair<bool, bool> GetCallConvAttributes(QvAst::Ptr<const QvAst::Decl> decl);

// Const, @Frozen and deprecation.
bool IsConstDecl(QvAst::Ptr<const QvAst::Node> node);
bool HasFrozenAnnotation(QvAst::Ptr<const QvAst::Node> node);
bool AreBothConstOrFrozen(QvAst::Ptr<const QvAst::Node> a, QvAst::Ptr<const QvAst::Node> b);
bool IsDeclaredVar(QvAst::Ptr<const QvAst::Node> node);
// Neither var nor const; the variable must not be null.
bool IsLetVar(QvAst::Ptr<const Quorvel::AST::VarDecl> var);
// {strict, deprecated}; the declaration must not be null.
std::pair<bool, bool> GetDeprecation(QvAst::Ptr<const QvAst::Decl> decl);

// Parameters, through the function's body (whose absence raises NullPointerException).
bool IsMemberVarParam(QvAst::Ptr<const QvAst::Node> node);
bool HasSameParamCount(QvAst::Ptr<const QvAst::Node> a, QvAst::Ptr<const QvAst::Node> b);
std::uint64_t GetParamCount(QvAst::Ptr<const QvAst::Node> node);
std::uint64_t CountMemberVarParams(QvAst::Ptr<const QvAst::Node> node);
QvAst::Ptr<Quorvel::AST::FuncParam> GetParam(QvAst::Ptr<const QvAst::Node> node, std::uint64_t index);
QvAst::Ptr<Quorvel::AST::Ty> GetReturnTy(QvAst::Ptr<const QvAst::Node> node);
bool IsNamedParam(QvAst::Ptr<const QvAst::Node> node);
bool HasDefaultValue(QvAst::Ptr<const QvAst::Node> node);
std::string GetParamName(QvAst::Ptr<const QvAst::Node> node);

// The members of a declaration as GetMemberDeclPtrs lists them, without a copy: the body of a
// class, interface or struct (empty without one), the members of an enum or an extend; empty for
// any other declaration.
std::span<const QvAst::OwnedPtr<QvAst::Decl>> MemberDecls(const QvAst::Decl& decl);

// Generic parts: of a function through its body, else of the declaration itself.
QvAst::Ptr<Quorvel::AST::Generic> GetGeneric(QvAst::Ptr<const QvAst::Node> node);
std::uint64_t GetGenericParamCount(QvAst::Ptr<const QvAst::Node> node);
std::uint64_t GetGenericConstraintCount(QvAst::Ptr<const QvAst::Node> node);
std::uint64_t GetGenericUpperBoundCount(QvAst::Ptr<const QvAst::Node> node);

// Names and identity.
bool IsSameIdentifier(QvAst::Ptr<const QvAst::Node> a, QvAst::Ptr<const QvAst::Node> b);
// The raw texts (GetRawText) of two names are equal; built only where the raw flags differ.
bool IsSameRawText(const Quorvel::SrcIdentifier& a, const Quorvel::SrcIdentifier& b);
bool IsSameImportPath(QvAst::Ptr<const QvAst::Node> a, QvAst::Ptr<const QvAst::Node> b);

// Diff look-ups.
QvAst::Ptr<QvAst::Decl> FindNewDecl(QvAst::Ptr<QvAst::Decl> oldDecl, const DeclMap& map);
bool IsAppendedMember(QvAst::Ptr<QvAst::Decl> decl, const DeclSet& added,
                      const std::vector<QvAst::Ptr<QvAst::Decl>>& members);
// The walk of IsAppendedMember over any member list (elements with get()) and any test of the
// added members: from the list's end, true at `decl`, false at the first member not added.
template <typename Members, typename IsAdded>
bool IsInAddedTail(QvAst::Ptr<const QvAst::Decl> decl, const Members& members, IsAdded isAdded)
{
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->get() == decl.get()) {
            return true;
        }
        if (!isAdded(*it)) {
            return false;
        }
    }
    return false;
}
std::uint64_t GetBodyHash(QvAst::Ptr<const QvAst::Node> node);

// Types.
// The node's semantic type; the node must not be null.
QvAst::Ptr<Quorvel::AST::Ty> GetTy(QvAst::Ptr<const QvAst::Node> node);
QvAst::Ptr<Quorvel::AST::Ty> GetAliasedTy(QvAst::Ptr<const QvAst::Node> node);
bool IsClassLikeTy(QvAst::Ptr<const Quorvel::AST::Ty> ty);
// Two types that compare the same without building texts: one object (a primitive type, shared by
// every instance; or null on both sides) or generic types on both sides. False says nothing: the
// texts may still agree.
bool IsSameTypeObject(const Quorvel::AST::Ty* a, const Quorvel::AST::Ty* b);

// Inherited types.
bool IsNonRootClassType(const QvAst::OwnedPtr<Quorvel::AST::Type>& node);
bool IsInterfaceType(const QvAst::OwnedPtr<Quorvel::AST::Type>& node);

// A callable holding one of the two predicates above.
class InheritedTypePredicate {
public:
    using Function = bool (*)(const QvAst::OwnedPtr<Quorvel::AST::Type>&);
    explicit InheritedTypePredicate(Function function) : function(function) {}
    bool operator()(const QvAst::OwnedPtr<Quorvel::AST::Type>& node) const { return function(node); }

private:
    Function function;
};

// The declaration must not be null.
std::int64_t CountInheritedTypes(QvAst::Ptr<const Quorvel::AST::InheritableDecl> decl,
                                 const InheritedTypePredicate& predicate);
std::unordered_set<std::string> CollectInheritedTypeNames(QvAst::Ptr<const Quorvel::AST::InheritableDecl> decl,
                                                          const InheritedTypePredicate& predicate);
std::unordered_set<std::string> CollectInterfaceNames(QvAst::Ptr<const QvAst::Node> node);

// {first, ..., last - 1}.
std::set<std::uint64_t> MakeIndexSet(std::uint64_t first, std::uint64_t last);

// Helpers without a caller in the checker.
bool AllDeclsMatch(const DeclSet& decls, const std::function<bool(QvAst::Ptr<QvAst::Decl>)>& predicate);
bool IsNullOrMatches(QvAst::Ptr<QvAst::Decl> decl, const std::function<bool(QvAst::Ptr<QvAst::Decl>)>& predicate);
QvAst::Ptr<QvAst::Node> MinByTag(QvAst::Ptr<QvAst::Node> a, QvAst::Ptr<QvAst::Node> b);
QvAst::Ptr<QvAst::Node> MaxByTag(QvAst::Ptr<QvAst::Node> a, QvAst::Ptr<QvAst::Node> b);
