// The attribute set of a node.
#include "quorvel/ast/attribute.h"

namespace Quorvel::AST {

void AttributePack::SetAttr(unsigned int bit, bool on)
{
    std::size_t word = bit / 64;
    if (words.size() <= word) {
        if (!on) {
            return;
        }
        words.resize(word + 1, 0);
    }
    std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    words[word] = on ? (words[word] | mask) : (words[word] & ~mask);
}

bool AttributePack::TestAttr(unsigned int bit) const
{
    std::size_t word = bit / 64;
    return word < words.size() && ((words[word] >> (bit % 64)) & 1) != 0;
}

std::vector<unsigned int> AttributePack::Bits() const
{
    std::vector<unsigned int> bits;
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (unsigned int b = 0; b < 64; ++b) {
            if ((words[w] >> b) & 1) {
                bits.push_back(static_cast<unsigned int>(w * 64 + b));
            }
        }
    }
    return bits;
}

} // namespace Quorvel::AST
