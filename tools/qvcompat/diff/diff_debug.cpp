// Debug texts of the Diff: Dump, ToString and DescribeDecl.
#include <iostream>
#include <typeinfo>

#include "quorvel/ast/ty.h"
#include "tools/qvcompat/diff/diff.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

template <typename T> bool Is(const Node& node)
{
    return dynamic_cast<const T*>(&node) != nullptr;
}

std::string RawName(const Node& node)
{
    return static_cast<const Decl&>(node).identifier.GetRawText();
}

} // namespace

std::string DescribeDecl(Ptr<const Node> nodePtr)
{
    const Node& node = *nodePtr;
    // Derived classes before their bases.
    if (Is<GenericParamDecl>(node)) {
        return "GenericParamDecl " + RawName(node);
    }
    if (Is<FuncParam>(node)) {
        return "FuncParam " + RawName(node);
    }
    if (Is<FuncParamList>(node)) {
        return "FuncParamList ";
    }
    if (Is<FuncDecl>(node)) {
        return "FuncDecl " + RawName(node);
    }
    if (Is<FuncBody>(node)) {
        return "FuncBody ";
    }
    if (Is<PropDecl>(node)) {
        return "PropDecl " + RawName(node);
    }
    if (Is<VarDecl>(node)) {
        return "VarDecl " + RawName(node);
    }
    if (Is<TypeAliasDecl>(node)) {
        return "TypeAliasDecl " + RawName(node);
    }
    if (Is<ClassDecl>(node)) {
        return "ClassDecl " + RawName(node);
    }
    if (Is<InterfaceDecl>(node)) {
        return "InterfaceDecl " + RawName(node);
    }
    if (Is<EnumDecl>(node)) {
        return "EnumDecl " + RawName(node);
    }
    if (Is<StructDecl>(node)) {
        return "StructDecl " + RawName(node);
    }
    if (Is<ExtendDecl>(node)) {
        return "ExtendDecl " + RawName(node);
    }
    if (Is<PrimaryCtorDecl>(node)) {
        return "PrimaryCtorDecl " + RawName(node);
    }
    std::cout << typeid(Node).name() << " " << std::endl;
    return {};
}

std::string Diff::ToString() const
{
    std::string text = "Diff report:\n";
    text += "Potentially Modified decls: \n";
    for (const auto& [oldDecl, newDecl] : modifiedDecls) {
        text += " - " + DescribeDecl(newDecl) + "\n";
    }
    text += "Added decls: \n";
    for (const auto& decl : addedDecls) {
        text += " - " + DescribeDecl(decl) + "\n";
    }
    text += "Deleted decls: \n";
    for (const auto& decl : deletedDecls) {
        text += " - " + DescribeDecl(decl) + "\n";
    }
    return text;
}

void Diff::Dump() const
{
    auto names = [](const char* title, const DiffDeclSet& decls) {
        std::cout << std::endl;
        std::cout << title << std::endl;
        if (decls.empty()) {
            std::cout << "  --none-- " << std::endl;
        }
        for (const auto& decl : decls) {
            std::cout << "  " << decl->identifier.GetRawText() << std::endl;
        }
    };
    names("Deleted decls: ", deletedDecls);
    names("Added decls: ", addedDecls);
    std::cout << std::endl;
    std::cout << "Potentially Modified decls: " << std::endl;
    if (modifiedDecls.empty()) {
        std::cout << "  --none-- " << std::endl;
    }
    for (const auto& [oldDecl, newDecl] : modifiedDecls) {
        std::cout << "  " << static_cast<const Quorvel::Identifier&>(oldDecl->identifier) << Ty::ToString(oldDecl->ty.get())
                  << " - " << static_cast<const Quorvel::Identifier&>(newDecl->identifier)
                  << Ty::ToString(newDecl->ty.get()) << std::endl;
    }
    std::cout << std::endl;
}
