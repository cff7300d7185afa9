// Expression nodes: what bodies, initializers and default values are made of.
#pragma once

#include <string>
#include <vector>

#include "quorvel/ast/node.h"
#include "quorvel/ast/type.h"
#include "quorvel/basic/identifier.h"

namespace Quorvel::AST {

class Decl;
class FuncDecl;

class Expr : public Node {
public:
    using Node::Node;
};

enum class LitConstKind : unsigned char { INTEGER, FLOAT, RUNE, STRING, BOOL, UNIT };

class LitConstExpr : public Expr {
public:
    LitConstExpr() : Expr(ASTKind::LIT_CONST_EXPR) {}

    LitConstKind kind = LitConstKind::INTEGER;
    // The value's text: numbers and booleans as written, strings and runes decoded, "()" for unit.
    std::string stringValue;
    // The literal as written, quotes and escapes included.
    std::string rawString;
};

struct Reference {
    SrcIdentifier identifier;
    Ptr<Decl> target;
};

// A name used as a value: `x`, `` `x` ``, `this`, `super`.
class RefExpr : public Expr {
public:
    RefExpr() : Expr(ASTKind::REF_EXPR) {}
    Ptr<Node> GetTarget() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChildren(visit, "typeArguments", typeArguments);
    }

    Reference ref;
    std::vector<OwnedPtr<Type>> typeArguments;
    bool isThis = false;
    bool isSuper = false;
};

// One argument of a call; `name` is empty for a positional argument.
class FuncArg : public Node {
public:
    FuncArg() : Node(ASTKind::FUNC_ARG) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChild(visit, "expr", expr); }

    SrcIdentifier name;
    OwnedPtr<Expr> expr;
};

class CallExpr : public Expr {
public:
    CallExpr() : Expr(ASTKind::CALL_EXPR) {}
    // The function or constructor the call targets.
    Ptr<Node> GetTarget() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "baseFunc", baseFunc);
        VisitChildren(visit, "args", args);
    }

    OwnedPtr<Expr> baseFunc;
    std::vector<OwnedPtr<FuncArg>> args;
    Ptr<FuncDecl> resolvedFunction;
};

class ParenExpr : public Expr {
public:
    ParenExpr() : Expr(ASTKind::PAREN_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChild(visit, "expr", expr); }

    OwnedPtr<Expr> expr;
};

// `base.field`.
class MemberAccessExpr : public Expr {
public:
    MemberAccessExpr() : Expr(ASTKind::MEMBER_ACCESS_EXPR) {}
    Ptr<Node> GetTarget() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "baseExpr", baseExpr);
        VisitChildren(visit, "typeArguments", typeArguments);
    }

    OwnedPtr<Expr> baseExpr;
    SrcIdentifier field;
    std::vector<OwnedPtr<Type>> typeArguments;
    Ptr<Decl> target;
};

class ReturnExpr : public Expr {
public:
    ReturnExpr() : Expr(ASTKind::RETURN_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChild(visit, "expr", expr); }

    OwnedPtr<Expr> expr;
};

// `target = value` and the compound forms (`+=` ...); `op` is the operator as written.
class AssignExpr : public Expr {
public:
    AssignExpr() : Expr(ASTKind::ASSIGN_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "leftValue", leftValue);
        VisitChild(visit, "rightExpr", rightExpr);
    }

    std::string op;
    OwnedPtr<Expr> leftValue;
    OwnedPtr<Expr> rightExpr;
};

class UnaryExpr : public Expr {
public:
    UnaryExpr() : Expr(ASTKind::UNARY_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChild(visit, "expr", expr); }

    std::string op;
    OwnedPtr<Expr> expr;
};

class BinaryExpr : public Expr {
public:
    BinaryExpr() : Expr(ASTKind::BINARY_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "leftExpr", leftExpr);
        VisitChild(visit, "rightExpr", rightExpr);
    }

    std::string op;
    OwnedPtr<Expr> leftExpr;
    OwnedPtr<Expr> rightExpr;
};

// `{ statements }`: local declarations and expressions in order.
class Block : public Expr {
public:
    Block() : Expr(ASTKind::BLOCK) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "body", body); }

    std::vector<OwnedPtr<Node>> body;
};

// `if (cond) { ... } else ...`; elseBody is a Block or another IfExpr.
class IfExpr : public Expr {
public:
    IfExpr() : Expr(ASTKind::IF_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "condExpr", condExpr);
        VisitChild(visit, "thenBody", thenBody);
        VisitChild(visit, "elseBody", elseBody);
    }

    OwnedPtr<Expr> condExpr;
    OwnedPtr<Block> thenBody;
    OwnedPtr<Expr> elseBody;
};

class ArrayLitExpr : public Expr {
public:
    ArrayLitExpr() : Expr(ASTKind::ARRAY_LIT_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "children", children); }

    std::vector<OwnedPtr<Expr>> children;
};

class TupleLitExpr : public Expr {
public:
    TupleLitExpr() : Expr(ASTKind::TUPLE_LIT_EXPR) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "children", children); }

    std::vector<OwnedPtr<Expr>> children;
};

} // namespace Quorvel::AST
