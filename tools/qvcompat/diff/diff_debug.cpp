// Debug texts of the Diff: Dump, ToString and DescribeDecl.
#include <iostream>
#include <typeinfo>

#include "quorvel/ast/ty.h"
#include "tools/qvcompat/diff/diff.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// Tests by dynamic_cast on a pointer, which gives null instead of throwing, so it also accepts
// nodes of classes derived from T.
template <typename T>
bool Is(const Node& node)
{
    return dynamic_cast<const T*>(&node) != nullptr;
}

// The cast is unchecked: only a node already known to be a declaration may come here. DescribeDecl
// calls it just for rows marked as named.
std::string RawName(const Node& node)
{
    return static_cast<const Decl&>(node).identifier.GetRawText();
}

// The words of DescribeDecl; derived classes before their bases.
struct DescribeRow {
    bool (*matches)(const Node&);
    const char* word;
    // When false, DescribeDecl returns the word alone and never reads an identifier from the node.
    bool named;
};

// The first matching row wins. Since Is accepts derived classes too, a base placed above its
// derived class would give the base's word to both.
const DescribeRow DESCRIBE_ROWS[] = {
    {Is<GenericParamDecl>, "GenericParamDecl ", true},
    {Is<FuncParam>, "FuncParam ", true},
    {Is<FuncParamList>, "FuncParamList ", false},
    {Is<FuncDecl>, "FuncDecl ", true},
    {Is<FuncBody>, "FuncBody ", false},
    {Is<PropDecl>, "PropDecl ", true},
    {Is<VarDecl>, "VarDecl ", true},
    {Is<TypeAliasDecl>, "TypeAliasDecl ", true},
    {Is<ClassDecl>, "ClassDecl ", true},
    {Is<InterfaceDecl>, "InterfaceDecl ", true},
    {Is<EnumDecl>, "EnumDecl ", true},
    {Is<StructDecl>, "StructDecl ", true},
    {Is<ExtendDecl>, "ExtendDecl ", true},
    {Is<PrimaryCtorDecl>, "PrimaryCtorDecl ", true},
};

} // namespace

// Needs a non-null node, because the pointer is dereferenced without a test.
std::string DescribeDecl(Ptr<const Node> nodePtr)
{
    const Node& node = *nodePtr;
    for (const DescribeRow& row : DESCRIBE_ROWS) {
        if (row.matches(node)) {
            // A ClassDecl named Foo gives "ClassDecl Foo"; a FuncBody gives "FuncBody " with its
            // trailing space.
            return row.named ? row.word + RawName(node) : std::string(row.word);
        }
    }
    std::cout << typeid(Node).name() << " " << std::endl;
    // A node that no row matches yields an empty text, which ToString shows as a bare " - " line.
    return {};
}

std::string Diff::ToString() const
{
    std::string text = "Diff report:\n";
    text += "Potentially Modified decls: \n";
    // Only the new declaration of a modified pair is described; Dump prints both sides.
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
    // Prints one titled set to std::cout, with "--none--" standing in for an empty one so that the
    // title is never left without a line below it.
    auto names = [](const char* title, const DeclSet& decls) {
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
        std::cout << "  " << static_cast<const Quorvel::Identifier&>(oldDecl->identifier)
                  << Ty::ToString(oldDecl->ty.get()) << " - "
                  << static_cast<const Quorvel::Identifier&>(newDecl->identifier) << Ty::ToString(newDecl->ty.get())
                  << std::endl;
    }
    std::cout << std::endl;
}
