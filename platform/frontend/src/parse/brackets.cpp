// Bracket pairing of a token list.
#include "brackets.h"

namespace Quorvel {

// Pairs brackets in one pass with a stack of the open ones, writing the index of a closing bracket
// into `aux` of its opening token. PairBrackets scans the tokens and CloseBracket settles a
// closing one. In `(a < b)` the `)` drops the unclosed `<` and pairs with `(`, so token 0 gets 4.
bool CloseBracket(Token* tokens, std::vector<OpenBracket>& open, std::uint32_t index, char wants)
{
    if (wants != '<') {
        while (!open.empty() && open.back().bracket == '<') {
            open.pop_back();
        }
    }
    if (open.empty()) {
        return false;
    }
    // On a mismatch the opening bracket stays open and the result is still true, so the closing
    // one is not kept as loose.
    if (open.back().bracket == wants) {
        tokens[open.back().index].aux = index;
        open.pop_back();
    }
    return true;
}

void PairBrackets(Token* tokens, std::size_t from, std::size_t to, const char* text, std::vector<OpenBracket>& open,
                  std::vector<LooseClose>* loose)
{
    for (std::size_t i = from; i < to; ++i) {
        const Token& t = tokens[i];
        if (t.kind != TokenKind::PUNCT || t.length != 1) {
            continue;
        }
        const char c = text[t.offset];
        const auto index = static_cast<std::uint32_t>(i);
        if (c == '(' || c == '[' || c == '{' || c == '<') {
            open.push_back(OpenBracket{index, c});
            continue;
        }
        const char wants = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : c == '>' ? '<' : '\0';
        if (wants != '\0' && !CloseBracket(tokens, open, index, wants) && loose != nullptr) {
            loose->push_back(LooseClose{index, wants});
        }
    }
}

} // namespace Quorvel
