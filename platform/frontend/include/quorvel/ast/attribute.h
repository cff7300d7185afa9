// Attribute bits of AST nodes and the set that holds them (a sequence of 64-bit words).
#pragma once

#include <cstdint>
#include <memory>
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
// cost no heap block; words past it are on the heap.
class AttributePack {
public:
    AttributePack() = default;
    AttributePack(const AttributePack& other) { *this = other; }
    AttributePack& operator=(const AttributePack& other);
    AttributePack(AttributePack&&) noexcept = default;
    AttributePack& operator=(AttributePack&&) noexcept = default;

    // Bits 0 to 63 live in the first word; the set is empty until a bit is set.
    void SetAttr(unsigned int bit, bool on = true)
    {
        if (bit < 64 && wordCount != 0) {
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
    bool Empty() const { return wordCount == 0; }
    // The set bit numbers in increasing order.
    std::vector<unsigned int> Bits() const;

private:
    void SetAttrSlow(unsigned int bit, bool on);
    bool TestAttrSlow(unsigned int bit) const;
    std::uint64_t Word(std::size_t i) const { return i == 0 ? first : more[i - 1]; }

    // Word 0; zero while no word is in use.
    std::uint64_t first = 0;
    // Words in use (0 until a bit is set); words 1 and up are in `more`.
    std::uint32_t wordCount = 0;
    std::unique_ptr<std::uint64_t[]> more;
};

} // namespace Quorvel::AST
