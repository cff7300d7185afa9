// The address-order check shared by the reader and analysis tests: every node follows its parent
// in memory, except the first operand of an infix or postfix expression (made before the operator
// is met); children are in order; declarations in source order have strictly increasing addresses.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel/ast/ast.h"

namespace QvTest {

inline void WalkWithParent(Quorvel::AST::Node& node,
                           const std::function<void(Quorvel::AST::Node&, Quorvel::AST::Node*)>& visit,
                           Quorvel::AST::Node* parent = nullptr)
{
    visit(node, parent);
    node.ForEachChild([&](const char*, int, Quorvel::AST::Node& child) { WalkWithParent(child, visit, &node); });
}

// Checks the order under `root`; gives the number of nodes walked.
inline std::size_t ExpectAddressesInSourceOrder(Quorvel::AST::Node& root)
{
    using namespace Quorvel::AST;
    std::vector<const Node*> decls;
    std::size_t nodes = 0;
    auto firstOperand = [](Node& n, Node* parent) {
        auto* bin = dynamic_cast<BinaryExpr*>(parent);
        auto* assign = dynamic_cast<AssignExpr*>(parent);
        auto* call = dynamic_cast<CallExpr*>(parent);
        auto* member = dynamic_cast<MemberAccessExpr*>(parent);
        return (bin && bin->leftExpr.get() == &n) || (assign && assign->leftValue.get() == &n) ||
            (call && call->baseFunc.get() == &n) || (member && member->baseExpr.get() == &n);
    };
    WalkWithParent(root, [&](Node& n, Node* parent) {
        ++nodes;
        if (dynamic_cast<Decl*>(&n)) {
            decls.push_back(&n);
        }
        if (parent && !firstOperand(n, parent)) {
            EXPECT_LT(static_cast<const void*>(parent), static_cast<const void*>(&n)) << ASTKindWord(n.astKind);
        }
        const void* previous = nullptr;
        n.ForEachChild([&](const char*, int, Node& child) {
            if (firstOperand(child, &n)) {
                return;
            }
            if (previous) {
                EXPECT_LT(previous, static_cast<const void*>(&child)) << ASTKindWord(child.astKind);
            }
            previous = &child;
        });
    });
    for (std::size_t i = 1; i < decls.size(); ++i) {
        EXPECT_LT(decls[i - 1], decls[i]) << i << " " << ASTKindWord(decls[i]->astKind);
    }
    return nodes;
}

} // namespace QvTest
