// Semantic types made of other types or standing for one: function, tuple, type alias and
// generic parameter types.
//
// Canonical texts: "(A, B) -> R" for a function type, "CFunc<(A, B) -> R>" for a C function type,
// "Tuple<A, B>", "TypeAlias-" + full name + type arguments for an alias, "Generics-" + scope +
// "." + name for a generic parameter (the scope is the full name of the declaration that
// introduces it, so parameters of different declarations differ).
#pragma once

#include <string>
#include <vector>

#include "quorvel/ast/ty.h"

namespace Quorvel::AST {

class TypeAliasDecl;
class GenericParamDecl;

// "<A, B>" of a type-argument list in canonical texts; empty for no arguments.
std::string TypeArgsSuffix(const std::vector<Ty*>& args);

class FuncTy : public Ty {
public:
    FuncTy(std::vector<Ty*> params, Ty* ret, bool isC = false);
    bool IsCFunc() const override { return isC; }
    std::string String() const override;

    // Also held in typeArgs (parameters, then the return type), so HasGeneric sees them.
    std::vector<Ty*> paramTys;
    Ty* retTy;
    bool isC;
};

class TupleTy : public Ty {
public:
    explicit TupleTy(std::vector<Ty*> elements);
};

class TypeAliasTy : public Ty {
public:
    TypeAliasTy(TypeAliasDecl* decl, std::string fullName, std::vector<Ty*> args = {});
    std::string String() const override;

    TypeAliasDecl* declPtr;
    std::string fullName;
};

class GenericsTy : public Ty {
public:
    GenericsTy(GenericParamDecl* decl, std::string scope, std::string paramName);
    std::string String() const override;

    GenericParamDecl* decl;
    std::string scope;
};

} // namespace Quorvel::AST
