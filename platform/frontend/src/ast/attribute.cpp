// The attribute set of a node.
#include "quorvel/ast/attribute.h"

#include <algorithm>

namespace Quorvel::AST {

// Stores a set of bit numbers in 64-bit words, the first inside the object and later ones in a
// heap array made when a high bit is set. The pointer `more` tells the state: null for no words,
// the address of `onlyFirstWord` for one, otherwise an array this object owns. Readers go through
// WordCount, which decodes that pointer.
AttributePack& AttributePack::operator=(const AttributePack& other)
{
    if (this == &other) {
        return *this;
    }
    Release();
    first = other.first;
    // Null and the marker can be shared as they are; a heap array is replaced by a copy below, so
    // two sets never own the same one.
    more = other.more;
    if (other.OnHeap()) {
        std::size_t n = other.WordCount();
        more = new std::uint64_t[n];
        std::copy(other.more, other.more + n, more);
    }
    return *this;
}

AttributePack& AttributePack::operator=(AttributePack&& other) noexcept
{
    if (this != &other) {
        Release();
        first = other.first;
        more = other.more;
        other.first = 0;
        other.more = nullptr;
    }
    return *this;
}

std::size_t AttributePack::WordCount() const
{
    if (more == nullptr) {
        return 0;
    }
    return more == &onlyFirstWord ? 1 : static_cast<std::size_t>(more[0]);
}

void AttributePack::SetAttrSlow(unsigned int bit, bool on)
{
    std::size_t word = bit / 64;
    std::size_t count = WordCount();
    if (count <= word) {
        if (!on) {
            // A bit beyond the stored words already reads as off, so clearing it allocates
            // nothing.
            return;
        }
        if (word == 0) {
            more = &onlyFirstWord;
        } else {
            // Slot 0 holds the count, slots 1 and up words 1 and up.
            auto* grown = new std::uint64_t[word + 1]();
            grown[0] = word + 1;
            if (OnHeap()) {
                // Bit 130 is bit 2 of word 2: three slots are made, and an old word 1 is carried
                // over before its array is released.
                std::copy(more + 1, more + count, grown + 1);
            }
            Release();
            more = grown;
        }
    }
    std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    std::uint64_t& w = word == 0 ? first : more[word];
    w = on ? (w | mask) : (w & ~mask);
}

bool AttributePack::TestAttrSlow(unsigned int bit) const
{
    std::size_t word = bit / 64;
    return word < WordCount() && ((Word(word) >> (bit % 64)) & 1) != 0;
}

std::vector<std::uint64_t> AttributePack::Words() const
{
    std::vector<std::uint64_t> words;
    for (std::size_t w = 0; w < WordCount(); ++w) {
        words.push_back(Word(w));
    }
    return words;
}

std::vector<unsigned int> AttributePack::Bits() const
{
    std::vector<unsigned int> bits;
    for (std::size_t w = 0; w < WordCount(); ++w) {
        std::uint64_t word = Word(w);
        for (unsigned int b = 0; b < 64; ++b) {
            if ((word >> b) & 1) {
                bits.push_back(static_cast<unsigned int>(w * 64 + b));
            }
        }
    }
    return bits;
}

} // namespace Quorvel::AST
