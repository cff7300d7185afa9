// The type manager's instantiation cache: a flat open-addressing table from a key (a head
// pointer, a flag and a list of types) to the type made for it. Keys are copied into one pool;
// a look-up takes a view of the key, so it copies nothing. The table is never walked, so its
// order is never observed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorvel {

namespace AST {
class Ty;
}

struct TyKeyView {
    const void* head;
    AST::Ty* const* data;
    std::size_t size;
    bool flag;
};

class TyCache {
public:
    static std::size_t Hash(const TyKeyView& key);

    // The type stored under the key; null when there is none.
    AST::Ty* Find(const TyKeyView& key) const { return Find(key, Hash(key)); }
    // Stores `ty` (not null) under a key not stored yet.
    void Insert(const TyKeyView& key, AST::Ty* ty) { Insert(key, Hash(key), ty); }
    // The same with the key's hash (Hash(key)) already taken.
    AST::Ty* Find(const TyKeyView& key, std::size_t hash) const;
    void Insert(const TyKeyView& key, std::size_t hash, AST::Ty* ty);
    std::size_t Size() const { return count; }

private:
    struct Slot {
        std::size_t hash = 0;
        const void* head = nullptr;
        AST::Ty* value = nullptr; // null: a free slot
        std::size_t offset = 0;
        std::uint32_t size = 0;
        bool flag = false;
    };
    bool Matches(const Slot& slot, std::size_t hash, const TyKeyView& key) const;
    void Grow();

    std::vector<Slot> slots;
    // The key lists of the stored entries, one after another.
    std::vector<AST::Ty*> pool;
    std::size_t count = 0;
};

} // namespace Quorvel
