// ASTKIND_NAMES: the unit-local map from node kind to its word, built from ASTKindWord.
#pragma once

#include <string>
#include <unordered_map>

#include "quorvel/ast/ast_kind.h"

namespace Quorvel::AST {

inline std::unordered_map<ASTKind, std::string> BuildASTKindNames()
{
    std::unordered_map<ASTKind, std::string> names;
    for (unsigned int k = 0; k < ASTKIND_COUNT; ++k) {
        names.emplace(static_cast<ASTKind>(k), ASTKindWord(static_cast<ASTKind>(k)));
    }
    return names;
}

} // namespace Quorvel::AST

namespace {
// Every unit that includes this header holds its own copy with the same entries.
const std::unordered_map<Quorvel::AST::ASTKind, std::string> ASTKIND_NAMES = Quorvel::AST::BuildASTKindNames();
} // namespace
