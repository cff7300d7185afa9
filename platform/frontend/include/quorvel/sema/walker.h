// Depth-first walks over an AST subtree with a visitor before and one after each node's children.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "quorvel/ast/node.h"

namespace Quorvel::AST {

// What a visitor answers for a node: go into its children, skip them, or end the whole walk.
enum class VisitAction : int {
    WALK_CHILDREN = 0,
    SKIP_CHILDREN = 1,
    STOP_NOW = 2,
};

// NodeT is Node or const Node. Walk calls the pre-visitor for the root (also when the root is
// null, so a visitor that follows it raises NullPointerException), then for every non-null child
// in source order, then the post-visitor after a node's children.
template <typename NodeT>
class WalkerT {
    static_assert(std::is_same_v<std::remove_const_t<NodeT>, Node>, "WalkerT walks Node or const Node");

public:
    using VisitFunc = std::function<VisitAction(Ptr<NodeT>)>;

    WalkerT(Ptr<NodeT> root, VisitFunc pre, VisitFunc post = nullptr)
        : root(root), preVisit(std::move(pre)), postVisit(std::move(post))
    {
    }

    void Walk() const { Visit(root); }

private:
    // False when the walk must stop.
    bool Visit(Ptr<NodeT> node) const
    {
        VisitAction action = preVisit ? preVisit(node) : VisitAction::WALK_CHILDREN;
        if (action == VisitAction::STOP_NOW) {
            return false;
        }
        if (node && action == VisitAction::WALK_CHILDREN) {
            bool goOn = true;
            node->ForEachChild([this, &goOn](const char*, int, Node& child) {
                if (goOn) {
                    goOn = Visit(Ptr<NodeT>(&child));
                }
            });
            if (!goOn) {
                return false;
            }
        }
        if (postVisit) {
            return postVisit(node) != VisitAction::STOP_NOW;
        }
        return true;
    }

    Ptr<NodeT> root;
    VisitFunc preVisit;
    VisitFunc postVisit;
};

using Walker = WalkerT<Node>;
using ConstWalker = WalkerT<const Node>;

} // namespace Quorvel::AST
