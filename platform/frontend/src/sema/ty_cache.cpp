// The flat instantiation cache of the type manager.
#include "quorvel/sema/ty_cache.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace Quorvel {

namespace {
// Must be a power of two: Grow only doubles it, and `hash & mask` reaches every slot only for such
// sizes.
constexpr std::size_t FIRST_CAPACITY = 64;
} // namespace

// Mixes addresses, not contents, so two keys are equal only if they hold the same pointers in the
// same order, and a hash means nothing outside this process. The last fold brings high bits down
// to the low ones that pick the slot.
std::size_t TyCache::Hash(const TyKeyView& key)
{
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.head)) * 0x9E3779B97F4A7C15ULL;
    h ^= key.flag ? 0x5bd1e995ULL : 0;
    for (std::size_t i = 0; i < key.size; ++i) {
        h = (h ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.data[i]))) * 0x100000001B3ULL;
        h ^= h >> 29;
    }
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

// The sizes are compared before the pool is read, so the range taken from the pool is the one this
// slot stored.
bool TyCache::Matches(const Slot& slot, std::size_t hash, const TyKeyView& key) const
{
    return slot.hash == hash && slot.head == key.head && slot.flag == key.flag && slot.size == key.size &&
        std::equal(key.data, key.data + key.size, pool.begin() + static_cast<std::ptrdiff_t>(slot.offset));
}

AST::Ty* TyCache::Find(const TyKeyView& key, std::size_t hash) const
{
    // Without this test the mask of an empty table would wrap round to the largest value and the
    // loop would index a vector with no slots.
    if (slots.empty()) {
        return nullptr;
    }
    std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.value == nullptr) {
            return nullptr;
        }
        if (Matches(slot, hash, key)) {
            return slot.value;
        }
    }
}

// Entries are placed again by their stored hash, so no key is read. Their offsets stay valid
// because the pool does not move with the slots, and no comparison is needed since the entries are
// already distinct.
void TyCache::Grow()
{
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? FIRST_CAPACITY : old.size() * 2, Slot{});
    std::size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (s.value == nullptr) {
            continue;
        }
        std::size_t i = s.hash & mask;
        while (slots[i].value != nullptr) {
            i = (i + 1) & mask;
        }
        slots[i] = s;
    }
}

// Does not look for an equal key, so call it only after Find has missed with the same hash.
void TyCache::Insert(const TyKeyView& key, std::size_t hash, AST::Ty* ty)
{
    if (key.size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("type list too long");
    }
    // At most half full, so probes stay short and a free slot always ends a search.
    if ((count + 1) * 2 > slots.size()) {
        // With 64 slots the 33rd entry triggers this, as 33 * 2 is 66. It must come before the
        // mask is taken, since the size changes.
        Grow();
    }
    Slot slot;
    slot.hash = hash;
    slot.head = key.head;
    slot.value = ty;
    // Taken before the key is appended, so it marks where this key begins.
    slot.offset = pool.size();
    slot.size = static_cast<std::uint32_t>(key.size);
    slot.flag = key.flag;
    pool.insert(pool.end(), key.data, key.data + key.size);
    std::size_t mask = slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots[i].value != nullptr) {
        i = (i + 1) & mask;
    }
    slots[i] = slot;
    ++count;
}

} // namespace Quorvel
