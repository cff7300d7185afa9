// The monotonic arena that holds every AST node of one compiler instance.
//
// The arena reserves one contiguous address range up front and hands out memory from it in
// strictly increasing address order, so nodes made one after another have increasing addresses.
// Memory is released only when the arena goes; it must outlive every node made in it.
#pragma once

#include <cstddef>
#include <new>

namespace Quorvel {

// Thrown when the arena's reserved range is used up.
class ArenaExhausted : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "node arena exhausted"; }
};

class NodeArena {
public:
    // Address space reserved by default; pages are taken only as nodes are made.
    static constexpr std::size_t DEFAULT_CAPACITY = sizeof(void*) >= 8 ? std::size_t{1} << 34 : std::size_t{1} << 29;
    static constexpr std::size_t MIN_CAPACITY = std::size_t{1} << 16;

    // Reserves `capacity` bytes, or when the system refuses, the largest half, quarter ... of it that
    // it grants (MIN_CAPACITY at least; std::bad_alloc below that).
    explicit NodeArena(std::size_t capacity = DEFAULT_CAPACITY);
    std::size_t GetCapacity() const { return capacity; }
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Memory aligned to 16 bytes, above every block handed out before.
    void* Allocate(std::size_t size) { return Allocate(size, MAX_ALIGNMENT); }
    // Memory aligned to `alignment` (a power of two up to 16), above every block handed out before.
    void* Allocate(std::size_t size, std::size_t alignment)
    {
        if (alignment == 0 || alignment > MAX_ALIGNMENT || (alignment & (alignment - 1)) != 0) {
            alignment = MAX_ALIGNMENT;
        }
        // The range starts aligned to MAX_ALIGNMENT at least, so aligning the offset aligns the address.
        std::size_t start = (used + alignment - 1) & ~(alignment - 1);
        if (start > capacity || size > capacity - start) {
            throw ArenaExhausted();
        }
        used = start + size;
        return base + start;
    }
    static constexpr std::size_t MAX_ALIGNMENT = 16;
    std::size_t GetUsed() const { return used; }
    // The start of the range: everything handed out lies in [GetBase(), GetBase() + GetUsed()).
    const void* GetBase() const { return base; }

    // An arena over the next `size` bytes of this one's range, which it hands out in the same
    // increasing order; this arena continues above it. The part lives in this arena's mapping (it
    // unmaps nothing) and may be used on another thread while this one is not used. Throws
    // ArenaExhausted when fewer than `size` bytes are left.
    NodeArena Part(std::size_t size);
    NodeArena(NodeArena&& other) noexcept;
    NodeArena& operator=(NodeArena&&) = delete;

    // While a scope lives, nodes made on this thread come from its arena.
    class Scope {
    public:
        explicit Scope(NodeArena& arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NodeArena* previous;
    };
    // The arena of the innermost live scope of this thread, or null.
    static NodeArena* Current() { return current; }

private:
    static inline thread_local NodeArena* current = nullptr;

    NodeArena(char* base, std::size_t capacity) : base(base), capacity(capacity), owner(false) {}

    char* base = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    // Whether the range is this arena's own mapping (not a part of another arena's).
    bool owner = true;
};

} // namespace Quorvel
