// The monotonic node arena: one reserved address range, bump allocation.
#include "quorvel/basic/node_arena.h"

#include <sys/mman.h>

namespace Quorvel {

NodeArena::NodeArena(std::size_t cap)
{
    for (std::size_t size = cap; size >= MIN_CAPACITY; size /= 2) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            base = static_cast<char*>(p);
            capacity = size;
            return;
        }
    }
    throw std::bad_alloc();
}

NodeArena::~NodeArena()
{
    if (owner && base != nullptr) {
        munmap(base, capacity);
    }
}

NodeArena::NodeArena(NodeArena&& other) noexcept
    : base(other.base), capacity(other.capacity), used(other.used), owner(other.owner)
{
    other.base = nullptr;
    other.capacity = 0;
    other.used = 0;
}

NodeArena NodeArena::Part(std::size_t size)
{
    // A part starts aligned to MAX_ALIGNMENT, so aligning its offsets aligns its addresses.
    std::size_t start = (used + MAX_ALIGNMENT - 1) & ~(MAX_ALIGNMENT - 1);
    if (start > capacity || size > capacity - start) {
        throw ArenaExhausted();
    }
    used = start + size;
    return NodeArena(base + start, size);
}

NodeArena::Scope::Scope(NodeArena& arena) : previous(current)
{
    current = &arena;
}

NodeArena::Scope::~Scope()
{
    current = previous;
}

} // namespace Quorvel
