// Semantic types declared by a declaration: class, interface, struct and enum types.
//
// Canonical text: the kind word, "-", the full name the type manager gives the declaration
// ("pkg:Name", or the bare name for the built-in prelude), then the type arguments in angle
// brackets. The root class is therefore "Class-Object". The text names no address, so the same
// type gives the same text in two compiler instances.
#pragma once

#include <string>
#include <vector>

#include "quorvel/ast/ty.h"

namespace Quorvel::AST {

class ClassDecl;
class InterfaceDecl;
class StructDecl;
class EnumDecl;

class ClassLikeTy : public Ty {
public:
    ClassLikeTy(TypeKind kind, Decl* decl, std::string fullName, std::vector<Ty*> args);
    std::string String() const override;
    Decl* GetDecl() const override { return commonDecl; }

    // The declaration and the name the canonical text is made of.
    Decl* commonDecl;
    std::string fullName;
};

class ClassTy : public ClassLikeTy {
public:
    ClassTy(ClassDecl* decl, std::string fullName, std::vector<Ty*> args = {});
    ClassDecl* declPtr;
};

class InterfaceTy : public ClassLikeTy {
public:
    InterfaceTy(InterfaceDecl* decl, std::string fullName, std::vector<Ty*> args = {});
    InterfaceDecl* declPtr;
};

class StructTy : public ClassLikeTy {
public:
    StructTy(StructDecl* decl, std::string fullName, std::vector<Ty*> args = {});
    StructDecl* declPtr;
};

class EnumTy : public ClassLikeTy {
public:
    EnumTy(EnumDecl* decl, std::string fullName, std::vector<Ty*> args = {});
    EnumDecl* declPtr;
};

} // namespace Quorvel::AST
