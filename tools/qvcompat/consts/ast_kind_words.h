// The word for each AST node kind, indexed by the kind number (0 to 113): the front end's
// ASTKIND_WORDS, with the kind-number type and the word map the checker builds from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quorvel/ast/ast_kind_words.h"

namespace Quorvel::AST {

// Kind number of an AST node.
using ASTKindNumber = std::uint8_t;

// The kind-to-word map built from ASTKIND_WORDS.
inline std::unordered_map<ASTKindNumber, std::string> BuildAstKindWordMap()
{
    std::unordered_map<ASTKindNumber, std::string> map;
    for (std::size_t kind = 0; kind < ASTKIND_WORDS.size(); ++kind) {
        map.emplace(static_cast<ASTKindNumber>(kind), std::string(ASTKIND_WORDS[kind]));
    }
    return map;
}

} // namespace Quorvel::AST
