// Attribute bits of AST nodes and the set that holds them (a sequence of 64-bit words).
#pragma once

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

class AttributePack {
public:
    // Bits 0 to 63 live in the first word; the set is empty until a bit is set.
    void SetAttr(unsigned int bit, bool on = true);
    void SetAttr(Attribute attr, bool on = true) { SetAttr(static_cast<unsigned int>(attr), on); }
    bool TestAttr(unsigned int bit) const;
    bool TestAttr(Attribute attr) const { return TestAttr(static_cast<unsigned int>(attr)); }
    const std::vector<std::uint64_t>& Words() const { return words; }
    bool Empty() const { return words.empty(); }
    // The set bit numbers in increasing order.
    std::vector<unsigned int> Bits() const;

private:
    std::vector<std::uint64_t> words;
};

} // namespace Quorvel::AST
