// Bracket pairing of a token list: the index of each closing bracket is kept in its opening one.
// `<` may be a comparison: an unclosed one is dropped when an enclosing group closes, and a `>`
// without an open `<` on top is no closing bracket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quorvel/parse/token.h"

namespace Quorvel {

struct OpenBracket {
    std::uint32_t index;
    char bracket;
};

// A closing bracket that found nothing open in its stretch (after dropping the stretch's
// unclosed `<`): it pairs with what the stretches before left open.
struct LooseClose {
    std::uint32_t index;
    char wants;
};

// Pairs the brackets of tokens[from, to) (spellings in `text`) over `open`, the brackets left open
// before them; leaves the ones still open there. With `loose`, a closing bracket that finds
// `open` empty is kept there; without, it pairs with nothing.
void PairBrackets(Token* tokens, std::size_t from, std::size_t to, const char* text, std::vector<OpenBracket>& open,
                  std::vector<LooseClose>* loose);

// A closing bracket at `index` wanting `wants`, met with `open` the brackets open before it: pairs
// it in `tokens` when it matches. False when it found nothing open.
bool CloseBracket(Token* tokens, std::vector<OpenBracket>& open, std::uint32_t index, char wants);

} // namespace Quorvel
