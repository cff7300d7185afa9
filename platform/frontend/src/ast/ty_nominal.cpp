// Class, interface, struct and enum types.
#include "quorvel/ast/ty_nominal.h"

#include "quorvel/ast/decl.h"
#include "quorvel/ast/ty_composite.h"

namespace Quorvel::AST {

// Gives class, interface, struct and enum types a shared base that holds the declaration, full
// name and type arguments. Each subclass passes its kind and declaration up and keeps the same
// declaration in declPtr under its exact type. The base copies full for Ty before moving it into
// fullName.
ClassLikeTy::ClassLikeTy(TypeKind k, Decl* decl, std::string full, std::vector<Ty*> args)
    : Ty(k, full), commonDecl(decl), fullName(std::move(full))
{
    typeArgs = std::move(args);
}

std::string ClassLikeTy::String() const
{
    // A class pkg.Box with an argument printing as Int32 gives Class-pkg.Box<Int32>.
    return KindName(kind) + "-" + fullName + TypeArgsSuffix(typeArgs);
}

ClassTy::ClassTy(ClassDecl* decl, std::string full, std::vector<Ty*> args)
    : ClassLikeTy(TypeKind::CLASS, decl, std::move(full), std::move(args)), declPtr(decl)
{
}

InterfaceTy::InterfaceTy(InterfaceDecl* decl, std::string full, std::vector<Ty*> args)
    : ClassLikeTy(TypeKind::INTERFACE, decl, std::move(full), std::move(args)), declPtr(decl)
{
}

StructTy::StructTy(StructDecl* decl, std::string full, std::vector<Ty*> args)
    : ClassLikeTy(TypeKind::STRUCT, decl, std::move(full), std::move(args)), declPtr(decl)
{
}

EnumTy::EnumTy(EnumDecl* decl, std::string full, std::vector<Ty*> args)
    : ClassLikeTy(TypeKind::ENUM, decl, std::move(full), std::move(args)), declPtr(decl)
{
}

} // namespace Quorvel::AST
