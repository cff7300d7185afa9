// Function, tuple, alias and generic parameter types.
#include "quorvel/ast/ty_composite.h"

namespace Quorvel::AST {

// Builds function, tuple, alias and generic parameter types on top of Ty, and their text. Each
// constructor except that of GenericsTy puts its component types into the inherited typeArgs,
// which is where Ty::HasGeneric looks for them. TypeArgsSuffix adds nothing for an empty list, so
// an alias without arguments ends at its name.
std::string TypeArgsSuffix(const std::vector<Ty*>& args)
{
    if (args.empty()) {
        return {};
    }
    std::string text = "<";
    for (std::size_t i = 0; i < args.size(); ++i) {
        text += (i ? ", " : "") + Ty::ToString(args[i]);
    }
    return text + ">";
}

FuncTy::FuncTy(std::vector<Ty*> params, Ty* ret, bool c)
    : Ty(TypeKind::FUNC), paramTys(std::move(params)), retTy(ret), isC(c)
{
    // The return type goes last: parameters A and B with return type R give typeArgs A, B, R.
    typeArgs = paramTys;
    typeArgs.push_back(retTy);
}

std::string FuncTy::String() const
{
    std::string text = "(";
    for (std::size_t i = 0; i < paramTys.size(); ++i) {
        text += (i ? ", " : "") + ToString(paramTys[i]);
    }
    text += ") -> " + ToString(retTy);
    return isC ? "CFunc<" + text + ">" : text;
}

TupleTy::TupleTy(std::vector<Ty*> elements) : Ty(TypeKind::TUPLE)
{
    typeArgs = std::move(elements);
}

// The base receives a copy of full first; only then is full moved into fullName.
TypeAliasTy::TypeAliasTy(TypeAliasDecl* decl, std::string full, std::vector<Ty*> args)
    : Ty(TypeKind::TYPE_ALIAS, full), declPtr(decl), fullName(std::move(full))
{
    typeArgs = std::move(args);
}

std::string TypeAliasTy::String() const
{
    return "TypeAlias-" + fullName + TypeArgsSuffix(typeArgs);
}

GenericsTy::GenericsTy(GenericParamDecl* d, std::string s, std::string paramName)
    : Ty(TypeKind::GENERICS, std::move(paramName)), decl(d), scope(std::move(s))
{
}

std::string GenericsTy::String() const
{
    // A parameter T in scope f prints as Generics-f.T, and without a scope as Generics-T.
    return "Generics-" + (scope.empty() ? name : scope + "." + name);
}

} // namespace Quorvel::AST
