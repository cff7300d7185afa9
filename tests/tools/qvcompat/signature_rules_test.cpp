// The signature rules over loaded pairs: parameters of kept and of re-added functions, return types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/declaration_texts.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/declaration_rules.h"

namespace {

using QvCompatTest::Entry;
using QvCompatTest::LoadedPair;
using QvCompatTest::Mode;
using QvCompatTest::Package;
using QvCompatTest::WithTypes;

// The labels expected when a report names the old function f and then the new one. Parameter
// reports extend or replace this list with labels such as old:a and new:b.
const std::vector<std::string> F = {"old:f", "new:f"};

// Reordered parameters reach the checker in two ways. If the types differ, as in f(Int64, Bool)
// against f(Bool, Int64), the diff sees one deleted and one added function, and the checker has to
// pair them by name. If the types are equal, the key stays the same and the functions arrive as a
// modified pair. Both ways must end in the same rule.
TEST(SignatureRulesTest, Params)
{
    // A case gives its title, the old source, the new source, the mode and the exact reports
    // expected, so an empty list asserts silence. The first and fifth cases share their sources:
    // the named reorder is reported in BOTH but not in API, where it must not turn into type or
    // name reports per position either. In the case with two added functions, the deleted f(Int64,
    // Bool) is first held against f(Int64), which gives the count rule, and then against f(Bool,
    // Int64), which gives the reorder.
    QvCompatTest::ExpectRuleCases(
        CheckGlobalFuncParams,
        {
            {"named parameters of other types swapped: a new key, paired by name; 31, no 20",
             Package("public func f(a!: Int64, b!: Bool): Unit {}\n"),
             Package("public func f(b!: Bool, a!: Int64): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::FuncNamedParamOrderChanged, F}}},
            {"named parameters of one type swapped: the same key, a modified pair",
             Package("public func f(a!: Int64, b!: Int64): Unit {}\n"),
             Package("public func f(b!: Int64, a!: Int64): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::FuncNamedParamOrderChanged, F}}},
            {"unnamed parameters of other types swapped",
             Package("public func f(a: Int64, b: Bool): Unit {}\n"),
             Package("public func f(b: Bool, a: Int64): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::FuncUnnamedParamOrderChanged, F}}},
            {"unnamed parameters of one type swapped",
             Package("public func f(a: Int64, b: Int64): Unit {}\n"),
             Package("public func f(b: Int64, a: Int64): Unit {}\n"),
             Mode::API,
             {{RuleId::FuncUnnamedParamOrderChanged, F}}},
            {"named parameters swapped, --api: nothing, and no per-position rule either",
             Package("public func f(a!: Int64, b!: Bool): Unit {}\n"),
             Package("public func f(b!: Bool, a!: Int64): Unit {}\n"),
             Mode::API,
             {}},
            {"parameter type changed: paired by name",
             Package("public func f(a: Int64): Unit {}\n"),
             Package("public func f(a: Bool): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::FuncParamTypeChangedNotParentType, {"old:f", "new:f", "old:a", "new:a"}}}},
            {"one added function of the name is not a reorder, the next one is",
             Package("public func f(a: Int64, b: Bool): Unit {}\n"),
             Package("public func f(a: Int64): Unit {}\npublic func f(b: Bool, a: Int64): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::FuncParamCountChanged, F}, {RuleId::FuncUnnamedParamOrderChanged, F}}},
            {"a deleted function that is not visible is compared with nothing",
             Package("func f(a: Int64): Unit {}\n"),
             Package("func f(a: Bool): Unit {}\n"),
             Mode::BOTH,
             {}},
            {"a kept function made internal is still compared",
             Package("public func f(a!: Int64): Unit {}\n"),
             Package("internal func f(b!: Int64): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::NamedParamRenamed, {"old:f", "new:f", "old:a", "new:b"}}}},
            {"a kept function that is not visible is not compared",
             Package("func f(a!: Int64): Unit {}\n"),
             Package("func f(b!: Int64): Unit {}\n"),
             Mode::BOTH,
             {}},
            {"default value of a const function changed",
             Package("public const func f(a!: Int64 = 1): Int64 { a }\n"),
             Package("public const func f(a!: Int64 = 2): Int64 { a }\n"),
             Mode::ABI,
             {{RuleId::ConstOrFrozenFuncParamDefaultValueChanged, {"old:a", "new:a"}}}},
            {"unchanged",
             Package("public func f(b: Bool, a!: Int64): Unit {}\n"),
             Package("public func f(b: Bool, a!: Int64): Unit {}\n"),
             Mode::BOTH,
             {}},
        });
}

// Two deleted functions f and one added f that reorders the parameters of both: the deleted one
// met first in walking order takes it, the other is compared with nothing.
TEST(SignatureRulesTest, AnAddedFunctionIsTakenOnce)
{
    // The three parameter lists order the same types differently, so no old function shares a key
    // with the new one: the diff holds two deleted functions and one added. Either deleted
    // function alone would count as reordered against f(c, a, b).
    LoadedPair pair(Package("public func f(a: Int64, b: Bool, c: Int32): Unit {}\n"
                            "public func f(b: Bool, a: Int64, c: Int32): Unit {}\n"),
                    Package("public func f(c: Int32, a: Int64, b: Bool): Unit {}\n"));
    ASSERT_TRUE(pair.loaded);
    Dsl dsl(pair.diff->oldTypeManager, pair.diff->newTypeManager, true, true);
    Logger logger(true, true);
    // The checker is called directly rather than through the registry table, so its Checker entry
    // is built by hand with an empty rule list.
    const Checker self(CheckGlobalFuncParams, 100, {});
    // False is the result expected from a checker that has reported something.
    EXPECT_FALSE(CheckGlobalFuncParams(dsl, *pair.diff, logger, self));
    // Exactly one entry: if the added function could be taken twice, the second deleted f would
    // add the same entry again. The assertion is fatal because the next line reads the first
    // report.
    ASSERT_EQ(QvCompatTest::EntriesOf(logger, pair.diff->oldPackageTag),
              (std::vector<Entry>{{RuleId::FuncUnnamedParamOrderChanged, F}}));
    // Both old functions carry the label old:f, so the labels cannot tell which one was paired.
    // Comparing the declaration pointers can.
    EXPECT_EQ(logger.GetReports().at(0).decls.at(0).get(), pair.Find(true, "f").get());
}

// A changed return type is judged by how the two types relate and by what kind they are. Going
// from a class to its subclass is accepted, while going from an interface to a struct that
// implements it is reported, although the struct is a subtype too.
TEST(SignatureRulesTest, ReturnType)
{
    // The interface-to-struct change appears twice with the same sources to show that its rule is
    // silent in API mode. Both functions have to be visible here: making the new one internal, or
    // starting from a hidden old one, ends the comparison. That differs from the parameter
    // checker, which still compares a public function that became internal.
    QvCompatTest::ExpectRuleCases(CheckGlobalFuncReturnType,
                                  {
                                      {"class to a subclass",
                                       WithTypes("public func f(): Base { Base() }\n"),
                                       WithTypes("public func f(): Derived { Derived() }\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"interface to a struct implementing it",
                                       WithTypes("public func f(): Shape { Square() }\n"),
                                       WithTypes("public func f(): Square { Square() }\n"),
                                       Mode::BOTH,
                                       {{RuleId::FuncReturnTypeChangedClassOrInterfaceTypes, F}}},
                                      {"interface to a struct implementing it, --api",
                                       WithTypes("public func f(): Shape { Square() }\n"),
                                       WithTypes("public func f(): Square { Square() }\n"),
                                       Mode::API,
                                       {}},
                                      {"struct to an unrelated struct",
                                       WithTypes("public func f(): Point { Point() }\n"),
                                       WithTypes("public func f(): Line { Line() }\n"),
                                       Mode::BOTH,
                                       {{RuleId::FuncReturnTypeChangedNotSubtype, F}}},
                                      {"changed, the new function not visible",
                                       Package("public func f(): Int64 { 0 }\n"),
                                       Package("internal func f(): Bool { true }\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"changed, the old function not visible",
                                       Package("func f(): Int64 { 0 }\n"),
                                       Package("public func f(): Bool { true }\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"unchanged",
                                       Package("public func f(): Int64 { 0 }\n"),
                                       Package("public func f(): Int64 { 1 }\n"),
                                       Mode::BOTH,
                                       {}},
                                  });
}

TEST(SignatureRulesTest, ContainsDeclIsByIdentity)
{
    // Two default-built declarations have the same content, so only their addresses can tell them
    // apart.
    Quorvel::AST::FuncDecl a;
    Quorvel::AST::FuncDecl b;
    // The match is in second place, so the search has to go past an equal-looking first element.
    EXPECT_TRUE(ContainsDecl({&b, &a}, &a));
    EXPECT_FALSE(ContainsDecl({&b}, &a));
    // An empty list is valid input and contains nothing.
    EXPECT_FALSE(ContainsDecl({}, &a));
}

} // namespace
