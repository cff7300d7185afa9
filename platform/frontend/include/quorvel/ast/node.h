// The base of every AST node: kind, positions, attributes, semantic type, tag and children.
#pragma once

#include <cstddef>
#include <functional>
#include <new>

#include "quorvel/ast/ast_kind.h"
#include "quorvel/ast/attribute.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/position.h"
#include "quorvel/basic/ptr.h"

namespace Quorvel::AST {

class Ty;
class Node;

// Called for each non-null child in source order: the role (the field or list that holds the
// child), the index inside a list (-1 for a single field) and the child.
using ChildVisitor = std::function<void(const char* role, int index, Node& child)>;

class Node {
public:
    explicit Node(ASTKind kind) : astKind(kind), inArena(NodeArena::Current() != nullptr) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    bool TestAttr(Attribute attr) const { return attributes.TestAttr(attr); }
    void EnableAttr(Attribute attr) { attributes.SetAttr(attr); }

    // The declaration a reference, call or type node refers to; null when unresolved or for other nodes.
    virtual Ptr<Node> GetTarget() const { return nullptr; }
    virtual void ForEachChild(const ChildVisitor& visit) const {}

    // Nodes made while a NodeArena::Scope lives come from that arena, others from the heap.
    // Nodes carry no allocation header: the node itself records where it lives, and deleting
    // it destroys it and then frees heap memory (arena memory goes with its arena).
    static void* operator new(std::size_t size);
    static void operator delete(Node* node, std::destroying_delete_t);
    // Frees the memory of a node whose constructor threw.
    static void operator delete(void* p);

    // Laid out without padding: 64 bytes with the table pointer.
    ASTKind astKind;
    // Whether the node's memory belongs to a NodeArena (set from the scope operator new saw).
    const bool inArena;
    Position begin;
    Position end;
    int tag = 0;
    AttributePack attributes;
    Ptr<Ty> ty;
};

// Helpers for ForEachChild implementations.
template <typename T>
void VisitChild(const ChildVisitor& visit, const char* role, const OwnedPtr<T>& child)
{
    if (child) {
        visit(role, -1, *child);
    }
}
template <typename Container>
void VisitChildren(const ChildVisitor& visit, const char* role, const Container& list)
{
    int i = 0;
    for (const auto& child : list) {
        if (child) {
            visit(role, i, *child);
        }
        ++i;
    }
}

} // namespace Quorvel::AST
