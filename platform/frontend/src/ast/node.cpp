// Node allocation: arena memory while a scope lives, heap memory otherwise. A header word in
// front of every node tells operator delete which one it was.
#include "quorvel/ast/node.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "quorvel/basic/node_arena.h"

namespace Quorvel::AST {

namespace {
// One word (node classes hold nothing aligned beyond 8 bytes), which also keeps the node aligned.
constexpr std::size_t HEADER = alignof(Node) > sizeof(std::uintptr_t) ? alignof(Node) : sizeof(std::uintptr_t);
constexpr std::uintptr_t FROM_ARENA = 0x41;
constexpr std::uintptr_t FROM_HEAP = 0x48;
} // namespace

void* Node::operator new(std::size_t size)
{
    char* block;
    std::uintptr_t origin;
    if (NodeArena* arena = NodeArena::Current()) {
        block = static_cast<char*>(arena->Allocate(size + HEADER, HEADER));
        origin = FROM_ARENA;
    } else {
        block = static_cast<char*>(std::malloc(size + HEADER));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        origin = FROM_HEAP;
    }
    *reinterpret_cast<std::uintptr_t*>(block) = origin;
    return block + HEADER;
}

void Node::operator delete(void* p)
{
    if (p == nullptr) {
        return;
    }
    char* block = static_cast<char*>(p) - HEADER;
    if (*reinterpret_cast<std::uintptr_t*>(block) == FROM_HEAP) {
        std::free(block);
    }
}

} // namespace Quorvel::AST
