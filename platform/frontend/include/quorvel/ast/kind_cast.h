// Casts of AST nodes by their kind instead of the type-information walk of dynamic_cast.
//
// Every node class sets a fixed kind, so the kind names the node's class. Nodes of a base class
// (Node, Decl, Expr, Type ...) made directly with a kind that no node class uses are answered by
// dynamic_cast, as before.
#pragma once

#include <type_traits>

#include "quorvel/ast/ast.h"

namespace Quorvel::AST {

namespace KindCastDetail {

// Tests whether an AST node belongs to a class by comparing its astKind, then converts the pointer
// without a run-time type check. NodeAs turns null away first and asks IsClassKind whether the
// kind is in one of the four lists. A listed kind is decided by Matches alone, while an unlisted
// one goes to dynamic_cast. Three of the lists also serve as the tests for the base classes Decl,
// Expr and Type, so one entry affects both steps. Because nothing checks a listed kind against the
// real object, such a kind must be set only on nodes of its own class.
enum class Answer { NO, YES, UNKNOWN };

// The node class a kind stands for, as the answers of the tests below.
constexpr bool IsDeclKind(ASTKind k)
{
    // IMPORT_SPEC belongs here because ImportSpec derives from Decl, even though it sits with the
    // package classes. A kind left out of all four lists still gets a correct answer through
    // dynamic_cast, only more slowly. A kind put in the wrong list gives wrong answers.
    switch (k) {
        case ASTKind::FUNC_DECL:
        case ASTKind::CLASS_DECL:
        case ASTKind::INTERFACE_DECL:
        case ASTKind::EXTEND_DECL:
        case ASTKind::ENUM_DECL:
        case ASTKind::STRUCT_DECL:
        case ASTKind::TYPE_ALIAS_DECL:
        case ASTKind::PRIMARY_CTOR_DECL:
        case ASTKind::VAR_DECL:
        case ASTKind::PROP_DECL:
        case ASTKind::FUNC_PARAM:
        case ASTKind::GENERIC_PARAM_DECL:
        case ASTKind::IMPORT_SPEC: return true;
        default: return false;
    }
}

constexpr bool IsExprKind(ASTKind k)
{
    // BLOCK, RETURN_EXPR and ASSIGN_EXPR count as expressions, so a cast of such a node to Expr
    // succeeds.
    switch (k) {
        case ASTKind::LIT_CONST_EXPR:
        case ASTKind::REF_EXPR:
        case ASTKind::CALL_EXPR:
        case ASTKind::PAREN_EXPR:
        case ASTKind::MEMBER_ACCESS_EXPR:
        case ASTKind::RETURN_EXPR:
        case ASTKind::ASSIGN_EXPR:
        case ASTKind::UNARY_EXPR:
        case ASTKind::BINARY_EXPR:
        case ASTKind::BLOCK:
        case ASTKind::IF_EXPR:
        case ASTKind::ARRAY_LIT_EXPR:
        case ASTKind::TUPLE_LIT_EXPR: return true;
        default: return false;
    }
}

constexpr bool IsTypeKind(ASTKind k)
{
    // These are the type nodes written in source, all derived from Type. The semantic types under
    // Ty have their own TypeKind numbering and never come through here.
    switch (k) {
        case ASTKind::REF_TYPE:
        case ASTKind::QUALIFIED_TYPE:
        case ASTKind::OPTION_TYPE:
        case ASTKind::PRIMITIVE_TYPE:
        case ASTKind::PAREN_TYPE:
        case ASTKind::FUNC_TYPE:
        case ASTKind::TUPLE_TYPE:
        case ASTKind::THIS_TYPE: return true;
        default: return false;
    }
}

// Kinds of the node classes that are neither declarations, expressions nor types.
constexpr bool IsOtherKind(ASTKind k)
{
    // No base class test uses this list as a whole. Its purpose is to mark these kinds as settled:
    // a FILE node asked for as a Decl gets null from Matches without reaching dynamic_cast.
    switch (k) {
        case ASTKind::ANNOTATION:
        case ASTKind::GENERIC_CONSTRAINT:
        case ASTKind::GENERIC:
        case ASTKind::FUNC_PARAM_LIST:
        case ASTKind::FUNC_BODY:
        case ASTKind::CLASS_BODY:
        case ASTKind::STRUCT_BODY:
        case ASTKind::INTERFACE_BODY:
        case ASTKind::FUNC_ARG:
        case ASTKind::PACKAGE_SPEC:
        case ASTKind::FILE:
        case ASTKind::PACKAGE: return true;
        default: return false;
    }
}

constexpr bool IsClassKind(ASTKind k)
{
    // Once a kind is in any list, dynamic_cast no longer backs it up. When adding one, also extend
    // each branch of Matches that covers several kinds and should accept it, or casts to that base
    // class start returning null.
    return IsDeclKind(k) || IsExprKind(k) || IsTypeKind(k) || IsOtherKind(k);
}

template <typename T>
constexpr bool Matches(ASTKind k)
{
    // T is compared exactly, so it must be written without const; NodeAs adds the const itself.
    if constexpr (std::is_same_v<T, Decl>) {
        return IsDeclKind(k);
    } else if constexpr (std::is_same_v<T, Expr>) {
        return IsExprKind(k);
    } else if constexpr (std::is_same_v<T, Type>) {
        return IsTypeKind(k);
    } else if constexpr (std::is_same_v<T, VarDecl>) {
        // Accepts the kinds of classes derived from VarDecl as well as its own. A FUNC_PARAM node
        // therefore matches Decl, VarDecl and FuncParam, but a VAR_DECL node does not match
        // FuncParam.
        return k == ASTKind::VAR_DECL || k == ASTKind::FUNC_PARAM || k == ASTKind::PROP_DECL;
    } else if constexpr (std::is_same_v<T, InheritableDecl>) {
        // TYPE_ALIAS_DECL is not accepted, so an alias declaration is a Decl but gives null here.
        return k == ASTKind::CLASS_DECL || k == ASTKind::INTERFACE_DECL || k == ASTKind::STRUCT_DECL ||
            k == ASTKind::ENUM_DECL || k == ASTKind::EXTEND_DECL;
    } else if constexpr (std::is_same_v<T, MemberBody>) {
        // These three kinds come from the IsOtherKind list, so a member body is neither a Decl nor
        // an Expr. FUNC_BODY is not among them.
        return k == ASTKind::CLASS_BODY || k == ASTKind::STRUCT_BODY || k == ASTKind::INTERFACE_BODY;
    } else if constexpr (std::is_same_v<T, FuncDecl>) {
        // From here on each class is matched by one kind. That is complete only while no class
        // derived from it has a listed kind of its own; such a kind would have to be added to the
        // branch, as for VarDecl.
        return k == ASTKind::FUNC_DECL;
    } else if constexpr (std::is_same_v<T, ClassDecl>) {
        return k == ASTKind::CLASS_DECL;
    } else if constexpr (std::is_same_v<T, InterfaceDecl>) {
        return k == ASTKind::INTERFACE_DECL;
    } else if constexpr (std::is_same_v<T, StructDecl>) {
        return k == ASTKind::STRUCT_DECL;
    } else if constexpr (std::is_same_v<T, EnumDecl>) {
        return k == ASTKind::ENUM_DECL;
    } else if constexpr (std::is_same_v<T, ExtendDecl>) {
        return k == ASTKind::EXTEND_DECL;
    } else if constexpr (std::is_same_v<T, TypeAliasDecl>) {
        return k == ASTKind::TYPE_ALIAS_DECL;
    } else if constexpr (std::is_same_v<T, PrimaryCtorDecl>) {
        return k == ASTKind::PRIMARY_CTOR_DECL;
    } else if constexpr (std::is_same_v<T, PropDecl>) {
        return k == ASTKind::PROP_DECL;
    } else if constexpr (std::is_same_v<T, FuncParam>) {
        return k == ASTKind::FUNC_PARAM;
    } else if constexpr (std::is_same_v<T, GenericParamDecl>) {
        return k == ASTKind::GENERIC_PARAM_DECL;
    } else if constexpr (std::is_same_v<T, ImportSpec>) {
        return k == ASTKind::IMPORT_SPEC;
    } else if constexpr (std::is_same_v<T, RefType>) {
        return k == ASTKind::REF_TYPE;
    } else if constexpr (std::is_same_v<T, QualifiedType>) {
        return k == ASTKind::QUALIFIED_TYPE;
    } else if constexpr (std::is_same_v<T, OptionType>) {
        return k == ASTKind::OPTION_TYPE;
    } else if constexpr (std::is_same_v<T, PrimitiveType>) {
        return k == ASTKind::PRIMITIVE_TYPE;
    } else if constexpr (std::is_same_v<T, ParenType>) {
        return k == ASTKind::PAREN_TYPE;
    } else if constexpr (std::is_same_v<T, FuncType>) {
        return k == ASTKind::FUNC_TYPE;
    } else if constexpr (std::is_same_v<T, TupleType>) {
        return k == ASTKind::TUPLE_TYPE;
    } else if constexpr (std::is_same_v<T, ThisType>) {
        return k == ASTKind::THIS_TYPE;
    } else if constexpr (std::is_same_v<T, LitConstExpr>) {
        return k == ASTKind::LIT_CONST_EXPR;
    } else if constexpr (std::is_same_v<T, RefExpr>) {
        return k == ASTKind::REF_EXPR;
    } else if constexpr (std::is_same_v<T, CallExpr>) {
        return k == ASTKind::CALL_EXPR;
    } else if constexpr (std::is_same_v<T, ParenExpr>) {
        return k == ASTKind::PAREN_EXPR;
    } else if constexpr (std::is_same_v<T, MemberAccessExpr>) {
        return k == ASTKind::MEMBER_ACCESS_EXPR;
    } else if constexpr (std::is_same_v<T, UnaryExpr>) {
        return k == ASTKind::UNARY_EXPR;
    } else if constexpr (std::is_same_v<T, BinaryExpr>) {
        return k == ASTKind::BINARY_EXPR;
    } else if constexpr (std::is_same_v<T, Block>) {
        return k == ASTKind::BLOCK;
    } else if constexpr (std::is_same_v<T, TupleLitExpr>) {
        return k == ASTKind::TUPLE_LIT_EXPR;
    } else if constexpr (std::is_same_v<T, Annotation>) {
        return k == ASTKind::ANNOTATION;
    } else if constexpr (std::is_same_v<T, ArrayLitExpr>) {
        return k == ASTKind::ARRAY_LIT_EXPR;
    } else if constexpr (std::is_same_v<T, AssignExpr>) {
        return k == ASTKind::ASSIGN_EXPR;
    } else if constexpr (std::is_same_v<T, FuncArg>) {
        return k == ASTKind::FUNC_ARG;
    } else if constexpr (std::is_same_v<T, FuncBody>) {
        return k == ASTKind::FUNC_BODY;
    } else if constexpr (std::is_same_v<T, FuncParamList>) {
        return k == ASTKind::FUNC_PARAM_LIST;
    } else if constexpr (std::is_same_v<T, Generic>) {
        return k == ASTKind::GENERIC;
    } else if constexpr (std::is_same_v<T, GenericConstraint>) {
        return k == ASTKind::GENERIC_CONSTRAINT;
    } else if constexpr (std::is_same_v<T, IfExpr>) {
        return k == ASTKind::IF_EXPR;
    } else if constexpr (std::is_same_v<T, ReturnExpr>) {
        return k == ASTKind::RETURN_EXPR;
    } else {
        // The condition depends on T, so it fails only when Matches is instantiated for a class
        // with no branch. Node, File, Package and PackageSpec have none, and casting to them stops
        // the build instead of quietly giving null.
        static_assert(std::is_same_v<T, void>, "no kind test for this class");
        return false;
    }
}

} // namespace KindCastDetail

// The node as a T when it is one; null otherwise (and for null). Works like dynamic_cast.
template <typename T, typename N>
auto NodeAs(N* n)
{
    using Out = std::conditional_t<std::is_const_v<N>, const T, T>;
    // This must come before astKind is read. The null is cast to Out* because every return has to
    // deduce the same type for the auto result, and a bare nullptr would not.
    if (n == nullptr) {
        return static_cast<Out*>(nullptr);
    }
    if (!KindCastDetail::IsClassKind(n->astKind)) {
        // Reached for a node built directly from a base class with an unlisted kind, where the
        // kind says nothing about the class.
        return dynamic_cast<Out*>(n);
    }
    // Both arms are compiled whatever the kind, so N and T must be related by inheritance. Casting
    // an Expr pointer to a Decl class is a compile error here, where dynamic_cast alone would
    // return null. Constness follows N: a const Node pointer holding a CALL_EXPR gives a const
    // CallExpr pointer.
    return KindCastDetail::Matches<T>(n->astKind) ? static_cast<Out*>(n) : static_cast<Out*>(nullptr);
}

} // namespace Quorvel::AST
