// The variable type, const value and const body rules over loaded pairs.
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

// Entries of the rules in this file name both nodes of a kept pair, the old one first. V serves
// the variable tests, F the function tests.
const std::vector<std::string> V = {"old:v", "new:v"};
const std::vector<std::string> F = {"old:f", "new:f"};

// The direction of the change matters. Going from Base to Derived passes, because each new value
// is still a Base; going from Derived to Base is reported, because code that relied on a Derived
// may now get something else.
TEST(VariableRulesTest, Types)
{
    // Each changed row expects at most one entry, so the two type rules exclude each other for a
    // variable. Visibility is asked of the old side: a variable that was public and became
    // internal is still compared, while one that was not visible in either version is skipped. The
    // API row shows that the subtype rule is not limited to ABI.
    QvCompatTest::ExpectRuleCases(
        CheckGlobalVarType,
        {
            {"class to a subclass",
             WithTypes("public let v: Base\n"),
             WithTypes("public let v: Derived\n"),
             Mode::BOTH,
             {}},
            {"interface to a struct implementing it: 38 only",
             WithTypes("public let v: Shape\n"),
             WithTypes("public let v: Square\n"),
             Mode::BOTH,
             {{RuleId::GlobalVarTypeChangedClassOrInterfaceTypes, V}}},
            {"to an unrelated type: 37 only",
             Package("public var v: Int64 = 1\n"),
             Package("public var v: Bool = true\n"),
             Mode::BOTH,
             {{RuleId::GlobalVarTypeChangedNotSubtype, V}}},
            {"widened to the super class",
             WithTypes("public let v: Derived\n"),
             WithTypes("public let v: Base\n"),
             Mode::API,
             {{RuleId::GlobalVarTypeChangedNotSubtype, V}}},
            {"not visible", Package("let v: Int64 = 1\n"), Package("let v: Bool = true\n"), Mode::BOTH, {}},
            {"made internal and changed",
             Package("public let v: Int64 = 1\n"),
             Package("internal let v: Bool = true\n"),
             Mode::BOTH,
             {{RuleId::GlobalVarTypeChangedNotSubtype, V}}},
        });
}

// A variable without a semantic type (hand-made; the analysis leaves none) compares as an unknown
// type: never class-like, never the same as a known one, and no crash.
TEST(VariableRulesTest, ATypeMissingOnEitherSide)
{
    struct Row {
        const char* what;
        // The flags choose which side loses its type after loading; the source text is the same
        // for all rows.
        bool clearOld;
        bool clearNew;
        std::vector<Entry> expected;
    };
    // Both texts declare v as Shape, so the missing type is the only difference there can be. With
    // one side missing, the general not-subtype rule applies and not the class or interface one,
    // although the remaining type is an interface. With both missing, the two unknown types count
    // as equal and nothing is reported.
    const Row rows[] = {
        {"old type missing", true, false, {{RuleId::GlobalVarTypeChangedNotSubtype, V}}},
        {"new type missing", false, true, {{RuleId::GlobalVarTypeChangedNotSubtype, V}}},
        {"both missing", true, true, {}},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure, including one from the ASSERT below.
        SCOPED_TRACE(row.what);
        // Loaded anew for every row, because the types are cleared in the nodes themselves and
        // would otherwise stay cleared for the next row.
        LoadedPair pair(WithTypes("public let v: Shape\n"), WithTypes("public let v: Shape\n"));
        // Find and the diff are used below, so a failed load must end the test first.
        ASSERT_TRUE(pair.loaded);
        if (row.clearOld) {
            // The first argument of Find picks the side: true for the old version, false for the
            // new one. Clearing has to come after loading, when the analysis has already set the
            // types, and before RunRule reads them.
            pair.Find(true, "v")->ty = nullptr;
        }
        if (row.clearNew) {
            pair.Find(false, "v")->ty = nullptr;
        }
        EXPECT_EQ(QvCompatTest::RunRule(CheckGlobalVarType, *pair.diff, Mode::BOTH), row.expected);
    }
}

// A changed value counts only if the variable is const, carries attribute 5 in both versions and
// the mode covers ABI.
TEST(VariableRulesTest, ConstValues)
{
    // The first row meets all the conditions, with the value going from 1 to 2. The next four keep
    // that change and break one condition each: the mode, the attribute on both sides, the
    // attribute on the new side, and const. The last row keeps the conditions and leaves the value
    // at 1.
    QvCompatTest::ExpectRuleCases(CheckGlobalVarConstValue,
                                  {
                                      {"attribute-5 const from 1 to 2",
                                       Package("@Attributes[5]\npublic const v: Int64 = 1\n"),
                                       Package("@Attributes[5]\npublic const v: Int64 = 2\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalVarConstValueChanged, V}}},
                                      {"attribute-5 const changed, --api",
                                       Package("@Attributes[5]\npublic const v: Int64 = 1\n"),
                                       Package("@Attributes[5]\npublic const v: Int64 = 2\n"),
                                       Mode::API,
                                       {}},
                                      {"const without attribute 5",
                                       Package("public const v: Int64 = 1\n"),
                                       Package("public const v: Int64 = 2\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"attribute 5 on the old side only",
                                       Package("@Attributes[5]\npublic const v: Int64 = 1\n"),
                                       Package("public const v: Int64 = 2\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"non-const with a changed initializer",
                                       Package("@Attributes[5]\npublic let v: Int64 = 1\n"),
                                       Package("@Attributes[5]\npublic let v: Int64 = 2\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"unchanged",
                                       Package("@Attributes[5]\npublic const v: Int64 = 1\n"),
                                       Package("@Attributes[5]\npublic const v: Int64 = 1\n"),
                                       Mode::BOTH,
                                       {}},
                                  });
}

// A body is compared only where both versions bind it in the same way, const to const or @Frozen
// to @Frozen. If the function drops const, or swaps it for @Frozen, this rule gives no entry even
// though the body differs.
TEST(VariableRulesTest, ConstBodies)
{
    // In every changed row the body goes from 1 to 2 under the same name and return type, so an
    // entry can come from the body alone. ABI and BOTH report it, while API does not, since the
    // signature that callers compile against stays as it was.
    QvCompatTest::ExpectRuleCases(CheckConstFuncBody,
                                  {
                                      {"const body changed",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("public const func f(): Int64 { 2 }\n"),
                                       Mode::ABI,
                                       {{RuleId::ConstOrFrozenFuncBodyChanged, F}}},
                                      {"@Frozen body changed",
                                       Package("@Frozen\npublic func f(): Int64 { 1 }\n"),
                                       Package("@Frozen\npublic func f(): Int64 { 2 }\n"),
                                       Mode::BOTH,
                                       {{RuleId::ConstOrFrozenFuncBodyChanged, F}}},
                                      {"body changed, no longer const",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("public func f(): Int64 { 2 }\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"const made @Frozen and changed",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("@Frozen\npublic func f(): Int64 { 2 }\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"body changed, --api",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("public const func f(): Int64 { 2 }\n"),
                                       Mode::API,
                                       {}},
                                      {"unchanged",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Mode::BOTH,
                                       {}},
                                  });
}

} // namespace
