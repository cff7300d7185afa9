// Type nodes: the types as written in the interface file.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/ast/node.h"
#include "quorvel/basic/identifier.h"

namespace Quorvel::AST {

class Decl;

// Base of the type nodes. ToString is the text the node gives for itself.
class Type : public Node {
public:
    using Node::Node;
    virtual std::string ToString() const = 0;
};

std::string TypeArgsText(const std::vector<OwnedPtr<Type>>& args);

// A named type: `Name` or `Name<Args>`.
class RefType : public Type {
public:
    RefType() : Type(ASTKind::REF_TYPE) {}
    std::string ToString() const override { return ref.GetRawText() + TypeArgsText(typeArguments); }
    Ptr<Node> GetTarget() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChildren(visit, "typeArguments", typeArguments);
    }

    SrcIdentifier ref;
    std::vector<OwnedPtr<Type>> typeArguments;
    Ptr<Decl> target;
};

// A qualified type: `base.field<Args>`.
class QualifiedType : public Type {
public:
    QualifiedType() : Type(ASTKind::QUALIFIED_TYPE) {}
    std::string ToString() const override
    {
        return (baseType ? baseType->ToString() : std::string()) + "." + field.GetRawText() +
            TypeArgsText(typeArguments);
    }
    Ptr<Node> GetTarget() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "baseType", baseType);
        VisitChildren(visit, "typeArguments", typeArguments);
    }

    OwnedPtr<Type> baseType;
    SrcIdentifier field;
    std::vector<OwnedPtr<Type>> typeArguments;
    Ptr<Decl> target;
};

// `?T`.
class OptionType : public Type {
public:
    OptionType() : Type(ASTKind::OPTION_TYPE) {}
    std::string ToString() const override { return "?" + (componentType ? componentType->ToString() : std::string()); }
    void ForEachChild(const ChildVisitor& visit) const override { VisitChild(visit, "componentType", componentType); }

    OwnedPtr<Type> componentType;
};

// The semantic type kind of a primitive type's name (`Unit` 1 ... `Bool` 19); 0 for other names.
unsigned int PrimitiveKindOf(std::string_view name);

// The text of a primitive type node in one word: it points at a shared copy of the text, the
// primitives' own names or, for any other text, one kept for the rest of the process.
class PrimitiveText {
public:
    PrimitiveText() = default;
    PrimitiveText(std::string_view name) { *this = name; }
    PrimitiveText& operator=(std::string_view name);
    operator const std::string&() const { return *text; }
    const std::string& Str() const { return *text; }
    bool empty() const { return text->empty(); }
    friend bool operator==(const PrimitiveText& a, std::string_view b) { return *a.text == b; }
    friend std::ostream& operator<<(std::ostream& out, const PrimitiveText& t) { return out << *t.text; }

private:
    const std::string* text = &EMPTY;
    static const std::string EMPTY;
};

// A primitive type written by its name (`Int64`, `Bool`, `Unit` ...). `kind` holds the number of
// the primitive's semantic type kind.
class PrimitiveType : public Type {
public:
    PrimitiveType() : Type(ASTKind::PRIMITIVE_TYPE) {}
    std::string ToString() const override { return str; }

    PrimitiveText str;
    unsigned int kind = 0;
};

// `(T)`.
class ParenType : public Type {
public:
    ParenType() : Type(ASTKind::PAREN_TYPE) {}
    std::string ToString() const override { return "(" + (type ? type->ToString() : std::string()) + ")"; }
    void ForEachChild(const ChildVisitor& visit) const override { VisitChild(visit, "type", type); }

    OwnedPtr<Type> type;
};

// `(A, B) -> R`, or with isC set `CFunc<(A, B) -> R>`.
class FuncType : public Type {
public:
    FuncType() : Type(ASTKind::FUNC_TYPE) {}
    std::string ToString() const override;
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChildren(visit, "paramTypes", paramTypes);
        VisitChild(visit, "retType", retType);
    }

    std::vector<OwnedPtr<Type>> paramTypes;
    OwnedPtr<Type> retType;
    bool isC = false;
};

// `(A, B, ...)` with at least two elements.
class TupleType : public Type {
public:
    TupleType() : Type(ASTKind::TUPLE_TYPE) {}
    std::string ToString() const override;
    void ForEachChild(const ChildVisitor& visit) const override { VisitChildren(visit, "fieldTypes", fieldTypes); }

    std::vector<OwnedPtr<Type>> fieldTypes;
};

// `This`.
class ThisType : public Type {
public:
    ThisType() : Type(ASTKind::THIS_TYPE) {}
    std::string ToString() const override { return "This"; }
};

} // namespace Quorvel::AST
