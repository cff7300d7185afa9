// Attribute bits of AST nodes and the set that holds them (a sequence of 64-bit words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorvel::AST {

// Bit numbers. The unnamed bits 5, 21 and 47 are set only through the @Attributes annotation of
// interface files.
enum class Attribute : unsigned int {
    IMPORTED = 1,
    GLOBAL = 4,
    DEFAULT = 8,
    STATIC = 9,
    PUBLIC = 10,
    PRIVATE = 11,
    PROTECTED = 12,
    INTERNAL = 14,
    ABSTRACT = 17,
    SEALED = 18,
    OPEN = 19,
    UNSAFE = 22,
    MUT = 23,
    OVERRIDE = 24,
    CONSTRUCTOR = 31,
    ENUM_CONSTRUCTOR = 32,
    PRIMARY_CONSTRUCTOR = 33,
    C = 43,
};

// The first word lives in the pack itself (every bit in use is below 64), so a node's attributes
// cost no heap block; words past it are on the heap. Two words in all.
class AttributePack {
public:
    AttributePack() = default;
    AttributePack(const AttributePack& other) { *this = other; }
    AttributePack& operator=(const AttributePack& other);
    AttributePack(AttributePack&& other) noexcept : first(other.first), more(other.more)
    {
        other.first = 0;
        other.more = nullptr;
    }
    AttributePack& operator=(AttributePack&& other) noexcept;
    ~AttributePack() { Release(); }

    // Bits 0 to 63 live in the first word; the set is empty until a bit is set.
    void SetAttr(unsigned int bit, bool on = true)
    {
        if (bit < 64 && more != nullptr) {
            std::uint64_t mask = std::uint64_t{1} << bit;
            first = on ? (first | mask) : (first & ~mask);
            return;
        }
        SetAttrSlow(bit, on);
    }
    void SetAttr(Attribute attr, bool on = true) { SetAttr(static_cast<unsigned int>(attr), on); }
    bool TestAttr(unsigned int bit) const
    {
        if (bit < 64) {
            return ((first >> bit) & 1) != 0;
        }
        return TestAttrSlow(bit);
    }
    bool TestAttr(Attribute attr) const { return TestAttr(static_cast<unsigned int>(attr)); }
    // The words in use, lowest first.
    std::vector<std::uint64_t> Words() const;
    bool Empty() const { return more == nullptr; }
    // The set bit numbers in increasing order.
    std::vector<unsigned int> Bits() const;
    // The same words in use, holding the same bits.
    bool operator==(const AttributePack& other) const
    {
        if (!OnHeap() && !other.OnHeap()) {
            return first == other.first && (more == nullptr) == (other.more == nullptr);
        }
        return Words() == other.Words();
    }

private:
    void SetAttrSlow(unsigned int bit, bool on);
    bool TestAttrSlow(unsigned int bit) const;
    std::size_t WordCount() const;
    std::uint64_t Word(std::size_t i) const { return i == 0 ? first : more[i]; }
    bool OnHeap() const { return more != nullptr && more != &onlyFirstWord; }
    void Release()
    {
        if (OnHeap()) {
            delete[] more;
        }
    }

    // Stands in `more` while the first word is the only one in use.
    inline static std::uint64_t onlyFirstWord = 0;

    // Word 0; zero while no word is in use.
    std::uint64_t first = 0;
    // Null while no word is in use, &onlyFirstWord while only word 0 is, otherwise a heap block:
    // the number of words in use, then words 1 and up.
    std::uint64_t* more = nullptr;
};

} // namespace Quorvel::AST
