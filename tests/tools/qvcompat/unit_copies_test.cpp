// Unit-local constants have one copy per unit with equal values; program-wide ones have one instance.
#include <gtest/gtest.h>

#include "tests/tools/qvcompat/unit_copy_other.h"
#include "tools/qvcompat/consts/ast_kind_names.h"
#include "tools/qvcompat/consts/ast_kind_to_string_map.h"
#include "tools/qvcompat/consts/diag_prefixes.h"

namespace {

TEST(UnitCopiesTest, UnitLocalCopiesHoldTheSameValues)
{
    EXPECT_NE(&OtherUnitAstKindNames(), &Quorvel::AST::ASTKIND_NAMES);
    EXPECT_EQ(OtherUnitAstKindNames(), Quorvel::AST::ASTKIND_NAMES);
    EXPECT_EQ(Quorvel::AST::ASTKIND_TO_STRING_MAP, Quorvel::AST::ASTKIND_NAMES);
    EXPECT_NE(&OtherUnitErrorPrefix(), &Quorvel::ERROR_PREFIX);
    EXPECT_EQ(OtherUnitErrorPrefix(), Quorvel::ERROR_PREFIX);
}

TEST(UnitCopiesTest, ProgramWideVariablesHaveOneInstance)
{
    EXPECT_EQ(&OtherUnitRedColour(), &Quorvel::ANSI_COLOR_RED);
}

} // namespace
