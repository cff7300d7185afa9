// Open-addressing indexes of the diff: a key (a 64-bit key hash or a node address) to a position
// in a vector the caller keeps, and a set of declaration addresses. One flat block of slots,
// linear probing, sized for the expected count up front; iteration is in insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quorvel/ast/decl.h"

// The home slot of a key in a table of `mask + 1` slots. Fibonacci mixing: node addresses share
// their low bits, key hashes need none.
inline std::size_t FlatHomeSlot(std::uint64_t bits, std::size_t mask)
{
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

template <typename Key>
class FlatIndex {
public:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    // Empties the index and makes room for `expected` keys without growing. Costs time in
    // proportion to `expected`, not to earlier sizes, so a scratch index can be reused.
    void Reset(std::size_t expected)
    {
        std::size_t capacity = MIN_CAPACITY;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        slots.assign(capacity, Slot{});
        mask = capacity - 1;
        count = 0;
    }

    // The position stored for `key`, or NONE.
    std::uint32_t Find(Key key) const
    {
        if (slots.empty()) {
            return NONE;
        }
        for (std::size_t i = Home(key);; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.position1 == 0) {
                return NONE;
            }
            if (slot.key == key) {
                return slot.position1 - 1;
            }
        }
    }

    // Stores `position` for `key` unless the key is present; the position stored for it.
    std::uint32_t Insert(Key key, std::uint32_t position)
    {
        if ((count + 1) * 2 > slots.size()) {
            Grow();
        }
        for (std::size_t i = Home(key);; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.position1 == 0) {
                slot.key = key;
                slot.position1 = position + 1;
                ++count;
                return position;
            }
            if (slot.key == key) {
                return slot.position1 - 1;
            }
        }
    }

    std::size_t Size() const { return count; }

private:
    static constexpr std::size_t MIN_CAPACITY = 8;

    // Position + 1; 0 marks a free slot.
    struct Slot {
        Key key{};
        std::uint32_t position1 = 0;
    };

    std::size_t Home(Key key) const { return FlatHomeSlot(KeyBits(key), mask); }
    static std::uint64_t KeyBits(std::uint64_t key) { return key; }
    static std::uint64_t KeyBits(const void* key) { return reinterpret_cast<std::uintptr_t>(key); }

    void Grow()
    {
        std::vector<Slot> old = std::move(slots);
        Reset(old.empty() ? MIN_CAPACITY / 2 : old.size());
        for (const Slot& slot : old) {
            if (slot.position1 != 0) {
                Insert(slot.key, slot.position1 - 1);
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t mask = 0;
    std::size_t count = 0;
};

// A set of declarations by address, iterated in insertion order. The slots hold the addresses
// themselves (null marks a free slot), so a look-up touches one block.
class DeclAddressSet {
public:
    using const_iterator = std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>::const_iterator;

    // Makes room for `expected` declarations in all without growing.
    void reserve(std::size_t expected)
    {
        if (expected > order.size()) {
            order.reserve(expected);
            Rehash(CapacityFor(expected));
        }
    }
    // True when `decl` was not in the set yet.
    bool insert(Quorvel::Ptr<Quorvel::AST::Decl> decl)
    {
        if ((order.size() + 1) * 4 > slots.size() * 3) {
            Rehash(CapacityFor(order.size() + 1));
        }
        const Quorvel::AST::Decl*& slot = SlotOf(decl.get());
        if (slot != nullptr) {
            return false;
        }
        slot = decl.get();
        order.push_back(decl);
        return true;
    }
    std::size_t count(const Quorvel::AST::Decl* decl) const
    {
        return decl != nullptr && !slots.empty() && const_cast<DeclAddressSet*>(this)->SlotOf(decl) != nullptr ? 1 : 0;
    }
    std::size_t size() const { return order.size(); }
    bool empty() const { return order.empty(); }
    const_iterator begin() const { return order.begin(); }
    const_iterator end() const { return order.end(); }

private:
    // At most three quarters full: the slots are small, probes stay within a line or two.
    static std::size_t CapacityFor(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity * 3 < expected * 4) {
            capacity *= 2;
        }
        return capacity;
    }
    // The slot holding `decl`, else the free slot where it belongs.
    const Quorvel::AST::Decl*& SlotOf(const Quorvel::AST::Decl* decl)
    {
        std::size_t mask = slots.size() - 1;
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(decl));
        for (std::size_t i = FlatHomeSlot(bits, mask);; i = (i + 1) & mask) {
            if (slots[i] == nullptr || slots[i] == decl) {
                return slots[i];
            }
        }
    }
    void Rehash(std::size_t capacity)
    {
        if (capacity <= slots.size()) {
            return;
        }
        slots.assign(capacity, nullptr);
        for (const auto& decl : order) {
            SlotOf(decl.get()) = decl.get();
        }
    }

    std::vector<const Quorvel::AST::Decl*> slots;
    std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> order;
};
