// The state of one package's analysis, shared by its steps (one unit per step).
#pragma once

#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/sema/sema.h"
#include "quorvel/sema/type_manager.h"

namespace Quorvel::Sema {

// A cast of a declaration to one of its classes by the node kind, which names the class;
// spares the type-information walk of a failing dynamic_cast on every declaration.
template <typename T> T* DeclAs(AST::Decl* d)
{
    using AST::ASTKind;
    if (d == nullptr) {
        return nullptr;
    }
    ASTKind k = d->astKind;
    bool match = false;
    if constexpr (std::is_same_v<T, AST::FuncDecl>) {
        match = k == ASTKind::FUNC_DECL;
    } else if constexpr (std::is_same_v<T, AST::PropDecl>) {
        match = k == ASTKind::PROP_DECL;
    } else if constexpr (std::is_same_v<T, AST::TypeAliasDecl>) {
        match = k == ASTKind::TYPE_ALIAS_DECL;
    } else if constexpr (std::is_same_v<T, AST::ExtendDecl>) {
        match = k == ASTKind::EXTEND_DECL;
    } else if constexpr (std::is_same_v<T, AST::PrimaryCtorDecl>) {
        match = k == ASTKind::PRIMARY_CTOR_DECL;
    } else if constexpr (std::is_same_v<T, AST::VarDecl>) {
        match = k == ASTKind::VAR_DECL || k == ASTKind::FUNC_PARAM || k == ASTKind::PROP_DECL;
    } else if constexpr (std::is_same_v<T, AST::InheritableDecl>) {
        match = k == ASTKind::CLASS_DECL || k == ASTKind::INTERFACE_DECL || k == ASTKind::STRUCT_DECL ||
            k == ASTKind::ENUM_DECL || k == ASTKind::EXTEND_DECL;
    } else {
        static_assert(std::is_same_v<T, void>, "no kind test for this class");
    }
    return match ? static_cast<T*>(d) : nullptr;
}

// The names one file sees besides its own package's: named imports and wildcard packages.
struct FileImports {
    std::unordered_map<std::string, AST::Decl*> named;
    std::vector<AST::Package*> wildcards;
};

// Where a type name is looked up: the generic parts in scope (innermost last), the file, and
// the nominal declaration `This` stands for.
struct TypeScope {
    std::vector<const AST::Generic*> generics;
    const AST::File* file = nullptr;
    AST::Decl* thisDecl = nullptr;
};

class Analyser {
public:
    Analyser(AST::Package& pkg, SemaContext& ctx) : pkg(pkg), ctx(ctx) {}

    bool Run();

    void Error(const AST::Node& at, const std::string& message);
    void Error(const Position& at, const std::string& message);

    // Top-level declarations of a package by name (extends excluded), in source order.
    const std::vector<AST::Decl*>& TopLevel(const AST::Package& p, const std::string& name);
    // This package's extends of a declaration (aliases followed), in source order.
    const std::vector<AST::ExtendDecl*>& ExtendsOf(const AST::Decl& d);
    // The top-level declaration of that name in the built-in package; null when there is none.
    AST::Decl* PreludeDecl(AST::Package* prelude, const std::string& name);
    // Follows aliases to the declaration they finally name; null for anything else.
    static AST::Decl* NominalBehind(AST::Decl* d);
    // The generic part of a declaration (a function's lives in its body).
    static const AST::Generic* GenericOf(const AST::Decl& d);

    // Steps (each in its own unit).
    // Generic parameters name the declaration that introduces them as their outer declaration.
    void LinkGenericParameters();
    void AddImplicitAttributes();
    void BuildImports();
    void ResolveTypes();
    void CheckCycles();
    void CheckExtendMembers();
    void AssignTypes();
    void ResolveExpressions();
    void CompleteTypes();
    void FillIdentifications();

    // Type lookup, shared by the type and expression steps.
    AST::Decl* LookupType(const std::string& name, const TypeScope& scope);
    void ResolveTypeNode(AST::Type& type, const TypeScope& scope);
    AST::Ty* TyOfType(AST::Type* type, const TypeScope& scope);
    TypeScope ScopeOf(AST::Decl& decl);
    void AssignDeclTy(AST::Decl& decl);
    // The type of an initializer as far as it is known (literals, and what resolution gave).
    AST::Ty* InferredTy(AST::Expr* expr);
    AST::Package* FindPackage(const std::string& name);

    template <typename F> void ForEachTopLevel(F&& f)
    {
        for (const auto& file : pkg.files) {
            if (!file) {
                continue;
            }
            for (auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& d : *list) {
                    if (d) {
                        f(*file, *d);
                    }
                }
            }
        }
    }

    AST::Package& pkg;
    SemaContext& ctx;
    bool ok = true;
    std::unordered_map<const AST::File*, FileImports> imports;

private:
    std::unordered_map<const AST::Package*, std::unordered_map<std::string, std::vector<AST::Decl*>>> topLevelIndex;
    std::unordered_map<const AST::Decl*, std::vector<AST::ExtendDecl*>> extendIndex;
    bool extendIndexBuilt = false;
};

// Calls f(member) for every member of a declaration, enum constructors and property accessors
// included.
template <typename F> void ForEachMember(AST::Decl& d, F&& f)
{
    if (auto* e = dynamic_cast<AST::EnumDecl*>(&d)) {
        for (const auto& c : e->constructors) {
            if (c) {
                f(*c);
            }
        }
    }
    for (const auto& m : d.GetMemberDeclPtrs()) {
        if (m) {
            f(*m);
        }
    }
}

} // namespace Quorvel::Sema
