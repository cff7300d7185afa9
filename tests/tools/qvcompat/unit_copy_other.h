// Access to the constants of a second unit, to compare unit-local and program-wide storage.
#pragma once

#include <string>
#include <unordered_map>

#include "tools/qvcompat/consts/ast_kind_words.h"

const std::unordered_map<Quorvel::AST::ASTKindNumber, std::string>& OtherUnitAstKindNames();
const std::string& OtherUnitErrorPrefix();
const std::string& OtherUnitRedColour();
