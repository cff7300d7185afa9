// Declaration nodes and their parts (annotations, generics, function bodies, type bodies).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel/ast/expr.h"
#include "quorvel/ast/node.h"
#include "quorvel/ast/rare_list.h"
#include "quorvel/ast/type.h"
#include "quorvel/basic/identifier.h"

namespace Quorvel::AST {

class File;
class FuncDecl;

enum class AnnotationKind : int {
    CUSTOM = 0,
    DEPRECATED = 21,
    FROZEN = 22,
};

// `@Name` or `@Name[args]`; only @Deprecated and @Frozen are kept as nodes.
class Annotation : public Node {
public:
    Annotation() : Node(ASTKind::ANNOTATION) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "args", args); }

    AnnotationKind kind = AnnotationKind::CUSTOM;
    SrcIdentifier identifier;
    std::vector<OwnedPtr<FuncArg>> args;
};

class Generic;

class Decl : public Node {
public:
    using Node::Node;
    ~Decl() override;

    virtual bool IsConst() const { return isConst; }
    // The declaration's members in declaration order; empty for declarations without members.
    virtual std::vector<Ptr<Decl>> GetMemberDeclPtrs() const { return {}; }
    // Annotations, then the generic part.
    void ForEachChild(const ChildVisitor& visit) const override;

    SrcIdentifier identifier;
    // Few declarations carry annotations, so the list costs one pointer while empty.
    RareList<OwnedPtr<Annotation>> annotations;
    // Type parameters and constraints; for a function they live in its body instead.
    OwnedPtr<Generic> generic;
    // The enclosing declaration; null at top level.
    Ptr<Decl> outerDecl;
    Ptr<File> curFile;
    // Filled on demand with the mangled name.
    std::string mangledName;
    // The identification text of the declaration (the key of extends and their members).
    std::string exportId;
    // Body-hash slot.
    std::uint64_t hash = 0;
    // Where the declaration's keyword (or its name, when it has no keyword) stands.
    Position keywordPos;
    bool isConst = false;
};

class GenericParamDecl : public Decl {
public:
    GenericParamDecl() : Decl(ASTKind::GENERIC_PARAM_DECL) {}
};

// `T <: A & B` of a where clause.
class GenericConstraint : public Node {
public:
    GenericConstraint() : Node(ASTKind::GENERIC_CONSTRAINT) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "type", type);
        VisitChildren(visit, "upperBounds", upperBounds);
    }

    OwnedPtr<RefType> type;
    std::vector<OwnedPtr<Type>> upperBounds;
};

class Generic : public Node {
public:
    Generic() : Node(ASTKind::GENERIC) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChildren(visit, "typeParameters", typeParameters);
        VisitChildren(visit, "genericConstraints", genericConstraints);
    }

    std::vector<OwnedPtr<GenericParamDecl>> typeParameters;
    std::vector<OwnedPtr<GenericConstraint>> genericConstraints;
};

// `let`, `var` and `const` variables, member variables and local variables.
class VarDecl : public Decl {
public:
    VarDecl() : Decl(ASTKind::VAR_DECL) {}
    ~VarDecl() override;
    void ForEachChild(const ChildVisitor& visit) const override;

    // The flags first: they fill the padding at the end of Decl.
    bool isVar = false;
    // Set on a member variable declared by a constructor parameter, and on that parameter.
    bool isMemberParam = false;
    OwnedPtr<Type> type;
    OwnedPtr<Expr> initializer;

protected:
    explicit VarDecl(ASTKind kind) : Decl(kind) {}
};

// A function parameter: `a: T`, named `a!: T = v`, or in a primary constructor `let a: T`.
class FuncParam : public VarDecl {
public:
    FuncParam() : VarDecl(ASTKind::FUNC_PARAM) {}
    ~FuncParam() override;
    void ForEachChild(const ChildVisitor& visit) const override;

    bool isNamedParam = false;
    // The default value as written.
    OwnedPtr<Expr> assignment;
    // The default value as a function, when resolution makes one.
    OwnedPtr<FuncDecl> desugarDecl;
};

class FuncParamList : public Node {
public:
    FuncParamList() : Node(ASTKind::FUNC_PARAM_LIST) {}
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "params", params); }

    std::vector<OwnedPtr<FuncParam>> params;
};

// Everything of a function but its name: generic part, parameter lists, return type, block.
class FuncBody : public Node {
public:
    FuncBody() : Node(ASTKind::FUNC_BODY) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "generic", generic);
        VisitChildren(visit, "paramLists", paramLists);
        VisitChild(visit, "retType", retType);
        VisitChild(visit, "body", body);
    }

    OwnedPtr<Generic> generic;
    std::vector<OwnedPtr<FuncParamList>> paramLists;
    OwnedPtr<Type> retType;
    // Null for a function without body.
    OwnedPtr<Block> body;
    Ptr<Decl> funcDecl;
};

// Functions, constructors (`init`), property accessors and enum constructors with parameters.
class FuncDecl : public Decl {
public:
    FuncDecl() : Decl(ASTKind::FUNC_DECL) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        Decl::ForEachChild(visit);
        VisitChild(visit, "funcBody", funcBody);
    }

    // The flags first: they fill the padding at the end of Decl.
    bool isGetter = false;
    bool isSetter = false;
    // Present on every function, with at least one parameter list.
    OwnedPtr<FuncBody> funcBody;
    // The declaration a function belongs to besides its outer one: the property of an accessor.
    Ptr<Decl> ownerFunc;
};

// `Name(let x: T, var y: U) { ... }` inside a class or struct. The reader follows it in the
// member list with a member variable per `let`/`var` parameter and the `init` it stands for
// (carrying PRIMARY_CONSTRUCTOR).
class PrimaryCtorDecl : public Decl {
public:
    PrimaryCtorDecl() : Decl(ASTKind::PRIMARY_CTOR_DECL) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        Decl::ForEachChild(visit);
        VisitChild(visit, "funcBody", funcBody);
    }

    OwnedPtr<FuncBody> funcBody;
};

// `prop` and `mut prop` (the latter carries MUT), with their getters and setters.
class PropDecl : public VarDecl {
public:
    PropDecl() : VarDecl(ASTKind::PROP_DECL) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VarDecl::ForEachChild(visit);
        VisitChildren(visit, "getters", getters);
        VisitChildren(visit, "setters", setters);
    }

    std::vector<OwnedPtr<FuncDecl>> getters;
    std::vector<OwnedPtr<FuncDecl>> setters;
};

// `type Name<T> = Type`.
class TypeAliasDecl : public Decl {
public:
    TypeAliasDecl() : Decl(ASTKind::TYPE_ALIAS_DECL) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        Decl::ForEachChild(visit);
        VisitChild(visit, "type", type);
    }

    OwnedPtr<Type> type;
};

// Declarations with a list of inherited types (`<: A & B`).
class InheritableDecl : public Decl {
public:
    using Decl::Decl;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        Decl::ForEachChild(visit);
        VisitChildren(visit, "inheritedTypes", inheritedTypes);
    }

    std::vector<OwnedPtr<Type>> inheritedTypes;
};

// The member list of a class, interface or struct.
class MemberBody : public Node {
public:
    using Node::Node;
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "decls", decls); }

    std::vector<OwnedPtr<Decl>> decls;
};

class ClassBody : public MemberBody {
public:
    ClassBody() : MemberBody(ASTKind::CLASS_BODY) {}
};
class StructBody : public MemberBody {
public:
    StructBody() : MemberBody(ASTKind::STRUCT_BODY) {}
};
class InterfaceBody : public MemberBody {
public:
    InterfaceBody() : MemberBody(ASTKind::INTERFACE_BODY) {}
};

template <typename BodyT, ASTKind KIND>
class BodiedDecl : public InheritableDecl {
public:
    BodiedDecl() : InheritableDecl(KIND) {}
    std::vector<Ptr<Decl>> GetMemberDeclPtrs() const override
    {
        std::vector<Ptr<Decl>> out;
        if (body) {
            for (const auto& d : body->decls) {
                out.emplace_back(d.get());
            }
        }
        return out;
    }
    void ForEachChild(const ChildVisitor& visit) const override
    {
        InheritableDecl::ForEachChild(visit);
        VisitChild(visit, "body", body);
    }

    OwnedPtr<BodyT> body;
};

class ClassDecl : public BodiedDecl<ClassBody, ASTKind::CLASS_DECL> {};
class InterfaceDecl : public BodiedDecl<InterfaceBody, ASTKind::INTERFACE_DECL> {};
class StructDecl : public BodiedDecl<StructBody, ASTKind::STRUCT_DECL> {};

// Constructors (VarDecl without parameters, FuncDecl with them), then members; `...` makes the
// enum non-exhaustive.
class EnumDecl : public InheritableDecl {
public:
    EnumDecl() : InheritableDecl(ASTKind::ENUM_DECL) {}
    std::vector<Ptr<Decl>> GetMemberDeclPtrs() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        InheritableDecl::ForEachChild(visit);
        VisitChildren(visit, "constructors", constructors);
        VisitChildren(visit, "members", members);
    }

    std::vector<OwnedPtr<Decl>> constructors;
    std::vector<OwnedPtr<Decl>> members;
    bool hasEllipsis = false;
};

// `extend<T> Type <: I { members }`.
class ExtendDecl : public InheritableDecl {
public:
    ExtendDecl() : InheritableDecl(ASTKind::EXTEND_DECL) {}
    std::vector<Ptr<Decl>> GetMemberDeclPtrs() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        Decl::ForEachChild(visit);
        VisitChild(visit, "extendedType", extendedType);
        VisitChildren(visit, "inheritedTypes", inheritedTypes);
        VisitChildren(visit, "members", members);
    }

    OwnedPtr<Type> extendedType;
    std::vector<OwnedPtr<Decl>> members;
};

// Whether `d` declares a named type: class, interface, struct, enum or type alias.
bool IsTypeDecl(const Decl& d);
// The body (parameter lists, generic part, block) of a function or primary constructor; null for
// any other declaration.
FuncBody* FuncBodyOf(const Decl& d);

} // namespace Quorvel::AST
