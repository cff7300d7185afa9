// Deep copies of AST subtrees, with a callback that sees every source node and its copy.
#pragma once

#include <functional>

#include "quorvel/ast/node.h"

namespace Quorvel::AST {

// Called once per copied node, after the node's children were copied: the source and its copy.
using VisitFunc = std::function<void(Node& source, Node& copy)>;

// The callback that changes nothing.
void DefaultVisitFunc(Node& source, Node& copy);

class ASTCloner {
public:
    // Copies the subtree under `node` (null gives null). References keep their targets, the copies
    // keep kinds, positions, attributes, semantic types and tags. Declarations of types (class,
    // interface, struct, enum, extend) and package-level nodes are not copied: their place in the
    // copy is left empty.
    static OwnedPtr<Node> CloneWithRearrange(Ptr<Node> node, const VisitFunc& visitor);

    // The copy as the source's own class.
    template <typename T>
    static OwnedPtr<T> Clone(Ptr<T> node, const VisitFunc& visitor = DefaultVisitFunc)
    {
        OwnedPtr<Node> copy = CloneWithRearrange(Ptr<Node>(node.get()), visitor);
        return OwnedPtr<T>(static_cast<T*>(copy.release()));
    }
};

} // namespace Quorvel::AST
