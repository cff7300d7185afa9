// A second unit with its own copies of the unit-local header constants.
#include "tests/tools/qvcompat/unit_copy_other.h"

#include "tools/qvcompat/consts/ast_kind_names.h"
#include "tools/qvcompat/consts/diag_prefixes.h"

const std::unordered_map<Quorvel::AST::ASTKindNumber, std::string>& OtherUnitAstKindNames()
{
    return Quorvel::AST::ASTKIND_NAMES;
}

const std::string& OtherUnitErrorPrefix()
{
    return Quorvel::ERROR_PREFIX;
}

const std::string& OtherUnitRedColour()
{
    return Quorvel::ANSI_COLOR_RED;
}
