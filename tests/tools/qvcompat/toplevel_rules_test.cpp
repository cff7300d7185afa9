// The top-level declaration rules and the package rule over hand-made diffs: pairing, the mode
// gates, the order of the entries and the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/sema/type_manager.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

namespace {

using namespace Quorvel::AST;

using QvCompatTest::Entry;
using QvCompatTest::HandDiff;
using QvCompatTest::Mode;

// Modifier lists for the hand-made nodes. NONE means no access modifier at all, which the cases
// below use for a declaration that is not public.
const std::vector<Attribute> PUBLIC{Attribute::PUBLIC};
const std::vector<Attribute> PRIVATE{Attribute::PRIVATE};
const std::vector<Attribute> NONE{};

// Every registered rule function, whichever families have landed.
TEST(TopLevelRulesTest, EmptyDiffPassesEveryRule)
{
    const std::vector<Checker> registry = CreateCheckers();
    // An empty registry would let the loop below pass without checking anything.
    ASSERT_FALSE(registry.empty());
    for (const Checker& entry : registry) {
        // target() returns null unless the stored callable has exactly the type RuleFunction, so a
        // rule registered as a lambda would stop the test here instead of being dereferenced
        // below.
        const RuleFunction* rule = entry.rule.target<RuleFunction>();
        ASSERT_NE(rule, nullptr);
        // Each rule gets its own bench, so nothing recorded by one rule can reach the next.
        HandDiff bench;
        EXPECT_TRUE(bench.Run(*rule).empty());
        // Having no entries is not enough: the result must be true as well.
        EXPECT_TRUE(bench.lastResult);
    }
}

// Deleted declarations without a successor, per kind: which visible ones are reported.
struct DeletedCase {
    // Printed when the comparison fails, since all cases share one EXPECT_EQ.
    const char* what;
    RuleFunction rule;
    std::vector<Attribute> attrs;
    // Given apart from attrs, so that a case can pair a private modifier with a visible node, or a
    // public one with an invisible node.
    bool visible;
    // Rule ids only; RunDeletedCase attaches the name of the deleted node to each.
    std::vector<RuleId> expected;
};

// T picks the kind of node and is independent of c.rule, which lets the last case below hand a
// class to the struct rule. The diff holds one deleted node named x and nothing added, so no
// successor can be found.
template <typename T>
void RunDeletedCase(const DeletedCase& c)
{
    HandDiff bench;
    bench.Deleted(bench.Old<T>("x", c.attrs, c.visible));
    std::vector<Entry> expected;
    // Turns {GlobalVarDeleted} into one entry naming "old:x"; an empty list means that the rule
    // must stay silent.
    for (RuleId rule : c.expected) {
        expected.push_back({rule, {"old:x"}});
    }
    EXPECT_EQ(bench.Run(c.rule), expected) << c.what;
}

// The variable rule goes by visibility: a visible private variable is reported and an invisible
// public one is not. For functions, structs, enums, classes and interfaces, a visible declaration
// that is not public gives no entry here.
TEST(TopLevelRulesTest, DeletedWithoutSuccessor)
{
    RunDeletedCase<VarDecl>({"public var", CheckVarDeclDeleted, PUBLIC, true, {RuleId::GlobalVarDeleted}});
    RunDeletedCase<VarDecl>({"visible private var", CheckVarDeclDeleted, PRIVATE, true, {RuleId::GlobalVarDeleted}});
    RunDeletedCase<VarDecl>({"invisible public var", CheckVarDeclDeleted, PUBLIC, false, {}});
    RunDeletedCase<FuncDecl>({"public func", CheckFuncDeclDeleted, PUBLIC, true, {RuleId::GlobalFuncDeleted}});
    RunDeletedCase<FuncDecl>({"visible private func", CheckFuncDeclDeleted, PRIVATE, true, {}});
    RunDeletedCase<StructDecl>({"public struct", CheckStructDeclDeleted, PUBLIC, true, {RuleId::StructDeleted}});
    RunDeletedCase<StructDecl>({"visible non-public struct", CheckStructDeclDeleted, NONE, true, {}});
    RunDeletedCase<EnumDecl>({"public enum", CheckEnumDeclDeleted, PUBLIC, true, {RuleId::EnumDeleted}});
    RunDeletedCase<EnumDecl>({"visible private enum", CheckEnumDeclDeleted, PRIVATE, true, {}});
    RunDeletedCase<ClassDecl>({"public class", CheckClassDeclDeleted, PUBLIC, true, {RuleId::ClassDeleted}});
    RunDeletedCase<ClassDecl>({"visible private class", CheckClassDeclDeleted, PRIVATE, true, {}});
    RunDeletedCase<InterfaceDecl>(
        {"public interface", CheckInterfaceDeclDeleted, PUBLIC, true, {RuleId::InterfaceDeleted}});
    RunDeletedCase<InterfaceDecl>({"visible private interface", CheckInterfaceDeclDeleted, PRIVATE, true, {}});
    // A kind the rule does not handle.
    RunDeletedCase<ClassDecl>({"class under the struct rule", CheckStructDeclDeleted, PUBLIC, true, {}});
}

// A visible private function deleted on one side and added under the same name on the other counts
// as moved, not deleted. The entry names the old node only. The same bench is run once per mode,
// so the diff is identical and only the mode decides the outcome.
TEST(TopLevelRulesTest, PrivateFunctionMovedIsAnAbiChange)
{
    HandDiff bench;
    auto& moved = bench.Old<FuncDecl>("helper", PRIVATE, true);
    bench.Deleted(moved);
    bench.Added(bench.New<FuncDecl>("helper", PRIVATE, true));
    const std::vector<Entry> abiEntries{{RuleId::PrivateGlobalFuncMoved, {"old:helper"}}};
    EXPECT_EQ(bench.Run(CheckFuncDeclDeleted), abiEntries);
    EXPECT_EQ(bench.Run(CheckFuncDeclDeleted, Mode::ABI), abiEntries);
    EXPECT_TRUE(bench.Run(CheckFuncDeclDeleted, Mode::API).empty());
    // Read after the API run: where the mode silences the rule, the result has to be true too.
    EXPECT_TRUE(bench.lastResult);
}

// One deleted variable meets five added nodes, of which the first two count. The successor's own
// access plays no part, as one of the two is public and the other private.
TEST(TopLevelRulesTest, OneEntryPerSameNamedVisibleSuccessor)
{
    HandDiff bench;
    bench.Deleted(bench.Old<VarDecl>("v", PRIVATE, true));
    bench.Added(bench.New<VarDecl>("v", PUBLIC, true));
    bench.Added(bench.New<VarDecl>("v", PRIVATE, true));
    // Neither an invisible one, nor one of another kind, nor one of another name counts.
    bench.Added(bench.New<VarDecl>("v", PUBLIC, false));
    bench.Added(bench.New<FuncDecl>("v", PUBLIC, true));
    bench.Added(bench.New<VarDecl>("w", PUBLIC, true));
    // Both entries name the old variable and look alike, so it is their number that shows one
    // entry per successor.
    EXPECT_EQ(
        bench.Run(CheckVarDeclDeleted),
        (std::vector<Entry>{{RuleId::PrivateGlobalVarMoved, {"old:v"}}, {RuleId::PrivateGlobalVarMoved, {"old:v"}}}));
}

// Without the added f this diff would give GlobalFuncDeleted, as in DeletedWithoutSuccessor. A
// visible function of the same name is enough to silence it, and no moved entry appears either,
// because the old one is public.
TEST(TopLevelRulesTest, PublicFunctionWithAddedOverloadPasses)
{
    HandDiff bench;
    bench.Deleted(bench.Old<FuncDecl>("f", PUBLIC, true));
    bench.Added(bench.New<FuncDecl>("f", PUBLIC, true));
    EXPECT_TRUE(bench.Run(CheckFuncDeclDeleted).empty());
}

// Identifiers match only if their raw flags agree as well as their text. The added f is spelled
// the same but is raw, so the deleted one has no successor and is reported.
TEST(TopLevelRulesTest, RawNameDiffersFromPlainName)
{
    HandDiff bench;
    bench.Deleted(bench.Old<FuncDecl>("f", PUBLIC, true));
    auto& raw = bench.New<FuncDecl>("f", PUBLIC, true);
    raw.identifier.isRaw = true;
    bench.Added(raw);
    EXPECT_EQ(bench.Run(CheckFuncDeclDeleted), (std::vector<Entry>{{RuleId::GlobalFuncDeleted, {"old:f"}}}));
}

// The interface still exists under its name, so InterfaceDeleted must not appear beside
// InterfacePublicDeleted. This entry names both nodes, old first, unlike the plain deletion
// entries, which name the old one only.
TEST(TopLevelRulesTest, InterfaceMadeNonPublicReportsOnlyThePublicDeletedRule)
{
    HandDiff bench;
    bench.Deleted(bench.Old<InterfaceDecl>("I", PUBLIC, true));
    bench.Added(bench.New<InterfaceDecl>("I", NONE, true));
    EXPECT_EQ(bench.Run(CheckInterfaceDeclDeleted),
              (std::vector<Entry>{{RuleId::InterfacePublicDeleted, {"old:I", "new:I"}}}));
}

// Private on both sides, so no public declaration is lost and only the move is reported. Like the
// rule for moved private functions, it is silent in API mode.
TEST(TopLevelRulesTest, PrivateInterfaceMovedGivesLocationRule)
{
    HandDiff bench;
    bench.Deleted(bench.Old<InterfaceDecl>("I", PRIVATE, true));
    bench.Added(bench.New<InterfaceDecl>("I", PRIVATE, true));
    EXPECT_EQ(bench.Run(CheckInterfaceDeclDeleted), (std::vector<Entry>{{RuleId::PrivateInterfaceMoved, {"old:I"}}}));
    EXPECT_TRUE(bench.Run(CheckInterfaceDeclDeleted, Mode::API).empty());
}

TEST(TopLevelRulesTest, EntriesFollowTheDeletedSetOrder)
{
    HandDiff bench;
    auto& a = bench.Old<ClassDecl>("A", PUBLIC, true);
    auto& b = bench.Old<ClassDecl>("B", PUBLIC, true);
    bench.Deleted(a);
    bench.Deleted(b);
    // The rule walks a set whose order need not be the order of the Deleted calls, so the expected
    // order is asked of the harness instead of being written down as A, then B.
    auto [first, second] = HandDiff::InSetOrder(a, b);
    EXPECT_EQ(bench.Run(CheckClassDeclDeleted),
              (std::vector<Entry>{{RuleId::ClassDeleted, {"old:" + first->identifier.Val()}},
                                  {RuleId::ClassDeleted, {"old:" + second->identifier.Val()}}}));
}

// Imports: `import a.b.<name>`, paired by path.
ImportSpec& MakeImport(ImportSpec& spec, std::vector<std::string> prefix)
{
    // The last name comes from the node's own identifier, so a node named C with the prefix {"a",
    // "b"} stands for a.b.C. The tests below pair imports by the prefix alone: a.b.C and a.b.D
    // belong together although their names differ.
    spec.content.prefixPaths = std::move(prefix);
    spec.content.identifier = spec.identifier;
    spec.content.isDecl = true;
    return spec;
}

TEST(TopLevelRulesTest, ImportsDeletedAddedAndReplaced)
{
    HandDiff bench;
    // Public import replaced by one of the same path: ImportDeleted for the old, ImportAdded for the new one.
    auto& replacedOld = MakeImport(bench.Old<ImportSpec>("C", PUBLIC, false), {"a", "b"});
    auto& replacedNew = MakeImport(bench.New<ImportSpec>("D", NONE, false), {"a", "b"});
    bench.Deleted(replacedOld);
    bench.Added(replacedNew);
    // The pair shares the path a.b, yet both sides are reported, because the old import was public
    // and the new one is not. Compare NonPublicImportReplacedGivesNothing, where neither side is
    // public.
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged),
              (std::vector<Entry>{{RuleId::ImportDeleted, {"old:C"}}, {RuleId::ImportAdded, {"new:D"}}}));
    // Only ABI cares for the added one.
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged, Mode::API), (std::vector<Entry>{{RuleId::ImportDeleted, {"old:C"}}}));
}

// The paths x and y differ and nothing is added, so both imports stay unpaired. The access of the
// old import then picks the rule: ImportDeleted for the public one, NonPublicImportDeleted for the
// other.
TEST(TopLevelRulesTest, ImportsWithoutSuccessor)
{
    HandDiff bench;
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("P", PUBLIC, false), {"x"}));
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("Q", NONE, false), {"y"}));
    auto entries = bench.Run(CheckImportSpecsChanged);
    // The deleted set fixes no order between P and Q, so the entries are sorted by rule id before
    // comparing. The expected list relies on ImportDeleted coming before NonPublicImportDeleted in
    // RuleId.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rule < b.rule; });
    EXPECT_EQ(entries,
              (std::vector<Entry>{{RuleId::ImportDeleted, {"old:P"}}, {RuleId::NonPublicImportDeleted, {"old:Q"}}}));
    // NonPublicImportDeleted is ABI only.
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged, Mode::API), (std::vector<Entry>{{RuleId::ImportDeleted, {"old:P"}}}));
}

// With the same path and no public side, the new import takes the place of the old one, so neither
// NonPublicImportDeleted nor ImportAdded is given, even though the imported name changes from C to
// D.
TEST(TopLevelRulesTest, NonPublicImportReplacedGivesNothing)
{
    HandDiff bench;
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("C", NONE, false), {"a"}));
    bench.Added(MakeImport(bench.New<ImportSpec>("D", NONE, false), {"a"}));
    EXPECT_TRUE(bench.Run(CheckImportSpecsChanged).empty());
}

// A deleted import can be used up by one added import only. Here two added ones share its path:
// the first in set order is paired with it, and the other is reported as added although it is not
// public.
TEST(TopLevelRulesTest, SecondImportOfTheSamePathCountsAsAdded)
{
    HandDiff bench;
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("C", NONE, false), {"a"}));
    auto& d = MakeImport(bench.New<ImportSpec>("D", NONE, false), {"a"});
    auto& e = MakeImport(bench.New<ImportSpec>("E", NONE, false), {"a"});
    bench.Added(d);
    bench.Added(e);
    // Which of D and E is left over depends on the set order, so the expected name is worked out
    // rather than fixed.
    auto [first, second] = HandDiff::InSetOrder(d, e);
    (void)first;
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged),
              (std::vector<Entry>{{RuleId::ImportAdded, {"new:" + second->identifier.Val()}}}));
}

// The rule reads kept pairs through the views Diff::Build makes: loaded pairs.
TEST(TopLevelRulesTest, KeptImportMadePublic)
{
    // C goes from non-public to public and D the other way. Package q is supplied as a dependency,
    // since both texts import from it.
    QvCompatTest::LoadedPair pair("package p\nimport q.C\npublic import q.D\n",
                                  "package p\npublic import q.C\nimport q.D\n",
                                  {{"q.qvo", "public package q\npublic class C {}\npublic class D {}\n"}});
    // The diff is dereferenced below, so the test must stop here if loading failed.
    ASSERT_TRUE(pair.loaded);
    // Only C, the import that became public, is reported; D losing its modifier gives no entry
    // from this rule.
    EXPECT_EQ(QvCompatTest::RunRule(CheckImportSpecsChanged, *pair.diff, Mode::BOTH),
              (std::vector<Entry>{{RuleId::ImportAdded, {"new:C"}}}));
    EXPECT_TRUE(QvCompatTest::RunRule(CheckImportSpecsChanged, *pair.diff, Mode::API).empty());
}

TEST(TopLevelRulesTest, TypeAliasDeleted)
{
    HandDiff bench;
    // T is visible and must be reported; U, which is not visible, must not be.
    bench.Deleted(bench.Old<TypeAliasDecl>("T", PUBLIC, true));
    bench.Deleted(bench.Old<TypeAliasDecl>("U", NONE, false));
    // Not paired with a same-named added alias.
    bench.Added(bench.New<TypeAliasDecl>("T", PUBLIC, true));
    EXPECT_EQ(bench.Run(CheckTypeAliasDeclsChanged), (std::vector<Entry>{{RuleId::TypeAliasDeleted, {"old:T"}}}));
}

// `extend <type>`.
ExtendDecl& Extending(ExtendDecl& extend, const std::string& typeName)
{
    // The name is stored in str, and it is the only thing that sets one extended type apart from
    // another in this test. release() hands the node over to OwnedPtr, so that it has a single
    // owner and is not freed twice.
    auto type = std::make_unique<PrimitiveType>();
    type->str = typeName;
    extend.extendedType = Quorvel::OwnedPtr<Type>(type.release());
    return extend;
}

TEST(TopLevelRulesTest, ExtendsPairByExtendedType)
{
    HandDiff bench;
    // Paired with a visible extend of the same type, whatever the modifiers.
    bench.Deleted(Extending(bench.Old<ExtendDecl>("", NONE, true), "Int64"));
    bench.Added(Extending(bench.New<ExtendDecl>("", NONE, true), "Int64"));
    // No visible extend of Float64 is left: reported, though it is not public.
    bench.Deleted(Extending(bench.Old<ExtendDecl>("", NONE, true), "Float64"));
    bench.Added(Extending(bench.New<ExtendDecl>("", NONE, false), "Float64"));
    // Visible, but for another type, so it cannot stand in for Float64. The added extend itself is
    // no matter for a deletion rule.
    bench.Added(Extending(bench.New<ExtendDecl>("", NONE, true), "UInt8"));
    // An extend is created with an empty name here, so the entry reads "old:" with nothing after
    // it. The Int64 one would look the same, so the single entry also shows that only one was
    // reported.
    EXPECT_EQ(bench.Run(CheckExtendDeclDeleted), (std::vector<Entry>{{RuleId::ExtendDeleted, {"old:"}}}));
}

// Same aliased type: passes; another one: TypeAliasChanged; the new side's visibility is not
// asked; an alias not visible in the old version is not compared. Loaded pairs, as for imports.
TEST(TopLevelRulesTest, TypeAliasModified)
{
    // Changed loses its public modifier as its type goes from Int64 to Float64 and is still
    // reported, whereas Hidden gains one as it goes from Int64 to Bool and is not.
    QvCompatTest::ExpectRuleCases(
        CheckTypeAliasDeclsChanged,
        {
            {"kept and changed",
             "package p\npublic type Same = Int64\npublic type Changed = Int64\ntype Hidden = Int64\n",
             "package p\npublic type Same = Int64\ntype Changed = Float64\npublic type Hidden = Bool\n",
             Mode::BOTH,
             {{RuleId::TypeAliasChanged, {"old:Changed"}}}},
        });
}

TEST(TopLevelRulesTest, PackageNameOrAccessChanged)
{
    struct Case {
        const char* newName;
        AccessLevel newAccess;
        bool passes;
    };
    // Only the new side is set, so the table relies on the old package of a HandDiff being a
    // public one named lib, which the passing first row confirms. The names lib2 and li, one
    // longer and one shorter, show that a shared prefix is not enough.
    for (const Case& c : {Case{"lib", AccessLevel::PUBLIC, true}, Case{"lib2", AccessLevel::PUBLIC, false},
                          Case{"li", AccessLevel::PUBLIC, false}, Case{"lib", AccessLevel::INTERNAL, false}}) {
        HandDiff bench;
        bench.newPackage.fullPackageName = c.newName;
        bench.newPackage.accessible = c.newAccess;
        for (Mode mode : {Mode::BOTH, Mode::API, Mode::ABI}) {
            // The entry has an empty name list because it concerns the package and not a
            // declaration in it. The same result is expected in all three modes.
            const std::vector<Entry> expected = c.passes ? std::vector<Entry>{}
                                                         : std::vector<Entry>{{RuleId::PackageChanged, {}}};
            EXPECT_EQ(bench.Run(CheckPackage, mode), expected) << c.newName;
        }
    }
}

} // namespace

// The family over loaded pairs, one row per (texts, mode); a null rule runs the whole registry.
TEST(TopLevelRulesTest, LoadedPairsTable)
{
    using QvCompatTest::RuleCase;
    // The two texts differ by the class Legacy alone. Used as old and new they make a deletion;
    // swapped, they make an addition, on which the deletion rule is silent.
    const std::string kept = "public package demo\npublic class Kept {}\n";
    const std::string withLegacy = "public package demo\npublic class Legacy {}\npublic class Kept {}\n";
    const std::string helperHere = "public package demo\npublic const func twice(x: Int64): Int64 { helper(x) }\n"
                                   "private const func helper(x: Int64): Int64 { x * 2 }\n";
    // The same functions as in helperHere, with the same bodies. Only the #file line places helper
    // in another source file, and that alone makes it a moved function.
    const std::string helperMoved = "public package demo\npublic const func twice(x: Int64): Int64 { helper(x) }\n"
                                    "#file \"src/helpers.qv\"\nprivate const func helper(x: Int64): Int64 { x * 2 }\n";
    QvCompatTest::ExpectRuleCases(
        CheckClassDeclDeleted,
        {
            {"public class deleted", withLegacy, kept, Mode::BOTH, {{RuleId::ClassDeleted, {"old:Legacy"}}}},
            {"the same under --api", withLegacy, kept, Mode::API, {{RuleId::ClassDeleted, {"old:Legacy"}}}},
            {"a class added", kept, withLegacy, Mode::BOTH, {}},
        });
    QvCompatTest::ExpectRuleCases(CheckFuncDeclDeleted,
                                  {
                                      {"private helper moved",
                                       helperHere,
                                       helperMoved,
                                       Mode::ABI,
                                       {{RuleId::PrivateGlobalFuncMoved, {"old:helper"}}}},
                                      {"its rule is ABI only", helperHere, helperMoved, Mode::API, {}},
                                  });
    // Legacy is missing here as well, so the class rule would add ClassDeleted if it ran. The
    // expected single PackageChanged entry therefore shows that the registry stops after a failed
    // package check.
    const std::string renamed = "public package demo2\npublic class Kept {}\n";
    QvCompatTest::ExpectRuleCases(
        nullptr,
        {
            {"registry: a renamed package stops every later rule",
             withLegacy,
             renamed,
             Mode::BOTH,
             {{RuleId::PackageChanged, {}}}},
            {"registry: the class rule alone", withLegacy, kept, Mode::BOTH, {{RuleId::ClassDeleted, {"old:Legacy"}}}},
        });
}

namespace {

// A chain of public aliases, each naming the one before it, the first standing for `target`.
std::string AliasChain(int length, const std::string& target)
{
    // A length of 3 with the target Int64 gives A0 = Int64, A1 = A0 and A2 = A1. A0 is written
    // before the loop, so even a length of 1 yields a valid package.
    std::string text = "public package demo\npublic type A0 = " + target + "\n";
    for (int i = 1; i < length; ++i) {
        text += "public type A" + std::to_string(i) + " = A" + std::to_string(i - 1) + "\n";
    }
    return text;
}

} // namespace

// However long a valid chain is, every alias in it stands for the changed target.
TEST(TopLevelRulesTest, LongAliasChainReportsEveryAlias)
{
    using QvCompatTest::RuleCase;
    for (int length : {300, 3000}) {
        std::vector<Entry> everyAlias;
        for (int i = 0; i < length; ++i) {
            everyAlias.push_back({RuleId::TypeAliasChanged, {"old:A" + std::to_string(i)}});
        }
        // Between the two texts just the A0 line differs, Int64 against Int32. The lines of A1 and
        // onwards are identical, so they can be reported only if the rule compares the type at the
        // end of the chain and not the name written in the alias. With 3000 aliases the last one
        // is 2999 steps away from A0.
        QvCompatTest::ExpectRuleCases(
            CheckTypeAliasDeclsChanged,
            {
                {"last target changed", AliasChain(length, "Int64"), AliasChain(length, "Int32"), Mode::BOTH,
                 everyAlias},
                {"unchanged", AliasChain(length, "Int64"), AliasChain(length, "Int64"), Mode::BOTH, {}},
            });
    }
}
