// The query helpers that read semantic types and annotation arguments, over a loaded package.
#include <gtest/gtest.h>

#include "quorvel/ast/ty.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/ast/ast_queries.h"

using Quorvel::AST::Ty;
using QvCompatTest::LoadedPair;

namespace {

// Loads one package with plain and deprecated declarations and runs the helpers on what is found
// by name. GetReturnTy must give null for a variable and for a null node. GetDeprecation puts
// strictness first and presence second: d gives (true, true), soft (false, true) and f (false,
// false).
TEST(LoadedQueriesTest, ReturnTypesAndDeprecation)
{
    LoadedPair pair("package p\npublic func f(): Int64 { 1 }\n@Deprecated[strict: true]\npublic func d(): Unit {}\n"
                    "@Deprecated\npublic func soft(): Unit {}\npublic let v: Int64 = 1\n",
                    "package p\n");
    ASSERT_TRUE(pair.loaded);
    auto ret = GetReturnTy(pair.Find(true, "f"));
    ASSERT_TRUE(ret);
    EXPECT_EQ(Ty::ToString(ret.get()), "Int64");
    EXPECT_EQ(GetReturnTy(pair.Find(true, "v")), nullptr);
    EXPECT_EQ(GetReturnTy(nullptr), nullptr);
    EXPECT_EQ(GetDeprecation(pair.Find(true, "d")), std::make_pair(true, true));
    EXPECT_EQ(GetDeprecation(pair.Find(true, "soft")), std::make_pair(false, true));
    EXPECT_EQ(GetDeprecation(pair.Find(true, "f")), std::make_pair(false, false));
}

} // namespace
