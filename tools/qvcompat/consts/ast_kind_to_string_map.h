// ASTKIND_TO_STRING_MAP: the front end's second node-kind map, with the same entries as ASTKIND_NAMES.
#pragma once

#include "tools/qvcompat/consts/ast_kind_words.h"

namespace Quorvel::AST {

static const std::unordered_map<ASTKindNumber, std::string> ASTKIND_TO_STRING_MAP = BuildAstKindWordMap();

} // namespace Quorvel::AST
