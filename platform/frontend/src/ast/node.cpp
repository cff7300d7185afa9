// Node allocation: arena memory while a scope lives, heap memory otherwise. Operator new and the
// constructor run on the same thread one after the other, so both see the same scope, and the
// node's own flag tells operator delete which memory it was.
#include "quorvel/ast/node.h"

#include <cstdlib>
#include <new>

#include "quorvel/basic/node_arena.h"

namespace Quorvel::AST {

void* Node::operator new(std::size_t size)
{
    if (NodeArena* arena = NodeArena::Current()) {
        // Node classes hold nothing aligned beyond a word.
        return arena->Allocate(size, alignof(Node));
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void Node::operator delete(Node* node, std::destroying_delete_t)
{
    const bool onHeap = !node->inArena;
    node->~Node();
    if (onHeap) {
        std::free(node);
    }
}

void Node::operator delete(void* p)
{
    if (p != nullptr && NodeArena::Current() == nullptr) {
        std::free(p);
    }
}

} // namespace Quorvel::AST
