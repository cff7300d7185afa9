// The attribute set of a node.
#include "quorvel/ast/attribute.h"

#include <algorithm>

namespace Quorvel::AST {

AttributePack& AttributePack::operator=(const AttributePack& other)
{
    if (this == &other) {
        return *this;
    }
    first = other.first;
    wordCount = other.wordCount;
    if (other.wordCount > 1) {
        more = std::make_unique<std::uint64_t[]>(other.wordCount - 1);
        std::copy(other.more.get(), other.more.get() + (other.wordCount - 1), more.get());
    } else {
        more.reset();
    }
    return *this;
}

void AttributePack::SetAttrSlow(unsigned int bit, bool on)
{
    std::size_t word = bit / 64;
    if (wordCount <= word) {
        if (!on) {
            return;
        }
        if (word > 0) {
            auto grown = std::make_unique<std::uint64_t[]>(word);
            if (wordCount > 1) {
                std::copy(more.get(), more.get() + (wordCount - 1), grown.get());
            }
            more = std::move(grown);
        }
        wordCount = static_cast<std::uint32_t>(word + 1);
    }
    std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    std::uint64_t& w = word == 0 ? first : more[word - 1];
    w = on ? (w | mask) : (w & ~mask);
}

bool AttributePack::TestAttrSlow(unsigned int bit) const
{
    std::size_t word = bit / 64;
    return word < wordCount && ((Word(word) >> (bit % 64)) & 1) != 0;
}

std::vector<std::uint64_t> AttributePack::Words() const
{
    std::vector<std::uint64_t> words;
    for (std::size_t w = 0; w < wordCount; ++w) {
        words.push_back(Word(w));
    }
    return words;
}

std::vector<unsigned int> AttributePack::Bits() const
{
    std::vector<unsigned int> bits;
    for (std::size_t w = 0; w < wordCount; ++w) {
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
