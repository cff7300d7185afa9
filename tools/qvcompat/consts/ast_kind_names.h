// ASTKIND_NAMES: the unit-local map from node kind to the word the report prints.
#pragma once

#include "tools/qvcompat/consts/ast_kind_words.h"

namespace Quorvel::AST {

static const std::unordered_map<ASTKindNumber, std::string> ASTKIND_NAMES = BuildAstKindWordMap();

} // namespace Quorvel::AST
