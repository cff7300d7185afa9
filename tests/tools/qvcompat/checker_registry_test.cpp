// The registration table, the registry built from it and the priority runner.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"
#include "tools/qvcompat/rules/class_member_rules.h"
#include "tools/qvcompat/rules/declaration_rules.h"
#include "tools/qvcompat/rules/generic_rules.h"
#include "tools/qvcompat/rules/inheritance_rules.h"
#include "tools/qvcompat/rules/member_rules.h"
#include "tools/qvcompat/rules/member_var_rules.h"
#include "tools/qvcompat/rules/rule_infos.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

namespace {

// Checks properties of the whole table rather than single rows: unique names, the split of
// priorities, and rule numbers that are in range and complete.
TEST(CheckerTableTest, HasTheRegistrationRows)
{
    const auto& table = CheckerTable();
    ASSERT_EQ(table.size(), CHECKER_TABLE_SIZE);
    EXPECT_EQ(table.front().name, "CheckPackage");
    EXPECT_EQ(table.front().priority, 50u);
    EXPECT_EQ(table.front().ruleIds, std::vector<std::uint64_t>{231});
    EXPECT_EQ(table.back().name, "CheckEnumCtorAdded");
    std::set<std::string_view> names;
    std::set<std::uint64_t> ids;
    for (std::size_t row = 0; row < table.size(); ++row) {
        SCOPED_TRACE(table[row].name);
        // insert().second is false when the name is already in the set, so a repeated name fails
        // at its second row, which the trace names.
        EXPECT_TRUE(names.insert(table[row].name).second) << "name used twice";
        // Row 0, CheckPackage, has priority 50 and each later row 100. The runner moves on to a
        // higher priority just when the lower one passed, so a failing package check keeps the
        // other rules from running.
        if (row > 0) {
            EXPECT_EQ(table[row].priority, 100u);
        }
        EXPECT_FALSE(table[row].ruleIds.empty());
        for (auto id : table[row].ruleIds) {
            EXPECT_LT(id, RULE_COUNT);
            // A set, because rows share rule numbers: 14, for example, is in the rows for global,
            // struct and class functions and must count once.
            ids.insert(id);
        }
    }
    // Every rule but 298 belongs to some entry.
    EXPECT_EQ(ids.size(), RULE_COUNT - 1);
    EXPECT_EQ(ids.count(298), 0u);
}

TEST(CheckerTableTest, SpotChecksOfRowsAndIds)
{
    const auto& table = CheckerTable();
    struct Row {
        // Position counted from 1: CheckVarDeclDeleted with number 2 sits at index 1.
        std::size_t number;
        std::string_view name;
        std::vector<std::uint64_t> ids;
    };
    // Moving or inserting a table row shifts the ones after it, so these positions have to be
    // updated along with the table.
    const Row rows[] = {
        {2, "CheckVarDeclDeleted", {0, 1}},
        {7, "CheckInterfaceDeclDeleted", {11, 12, 230}},
        {11, "CheckGlobalFuncParams", {14, 15, 20, 21, 22, 23, 25, 26, 28, 30, 31}},
        {25, "CheckGlobalFuncGenerics", {56, 57, 58, 59, 60, 61, 62}},
        {50, "CheckInterfaceAddsUnimplementedInterface", {196}},
        {60, "CheckImportSpecsChanged", {207, 208, 209}},
        {72, "CheckClassOpenMemberOrder", {248, 249}},
        {83, "CheckClassMemberDeprecatedChanged", {273, 274, 275, 276, 277, 278}},
        {84, "CheckClassMemberFuncs", {14, 16, 17, 18, 19, 20, 21,  22,  23,  24,  25, 26,
                                       27, 28, 29, 30, 31, 32, 250, 252, 253, 254, 255}},
        {87, "CheckClassMemberVars", {285, 297, 299, 300, 301, 302, 303, 304}},
    };
    for (const Row& row : rows) {
        // at() throws on a position past the end, where operator[] would read out of bounds.
        const CheckerTableRow& entry = table.at(row.number - 1);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.ruleIds, row.ids) << row.name;
    }
}

// Every row holds its function, and the registry holds a Checker for each, in table order, with its
// ids and priority.
TEST(CheckerTableTest, RegistryFollowsTheTable)
{
    const auto& table = CheckerTable();
    std::vector<Checker> registry = CreateCheckers();
    ASSERT_EQ(registry.size(), CHECKER_TABLE_SIZE);
    std::size_t next = 0;
    for (const CheckerTableRow& row : table) {
        ASSERT_NE(row.rule, nullptr) << row.name << " holds no function";
        ASSERT_LT(next, registry.size()) << row.name;
        const Checker& entry = registry[next++];
        EXPECT_EQ(entry.priority, row.priority) << row.name;
        // The Checker keeps its ids in a set and the row in a vector, so the row is converted
        // first. That drops order and repeats; EveryRowPinned compares the vectors themselves.
        EXPECT_EQ(entry.ruleIds, std::set<std::uint64_t>(row.ruleIds.begin(), row.ruleIds.end())) << row.name;
        // target returns null unless the wrapper holds exactly a RuleFunction. The check has to be
        // fatal, because the next line dereferences the result.
        ASSERT_NE(entry.rule.target<RuleFunction>(), nullptr);
        EXPECT_EQ(*entry.rule.target<RuleFunction>(), row.rule) << row.name;
    }
    EXPECT_EQ(next, registry.size());
}

// The whole registry as reviewed: row by row its function, priority and rule numbers (a range of
// numbers written out), kept by hand rather than derived from the table.
TEST(CheckerTableTest, EveryRowPinned)
{
    // Function and name are listed side by side, so a row whose name is right but whose function
    // belongs to another rule is caught.
    struct Pinned {
        RuleFunction rule;
        std::string_view name;
        std::uint64_t priority;
        std::vector<std::uint64_t> ids;
    };
    // The order is part of the expectation: entry i is compared with table row i, so a rule added
    // to the table must be added here at the same place. Numbers may recur across rows; 56 to 62
    // belong to the generics checks of global functions and of interface, extend, struct, enum and
    // class member functions.
    const Pinned pinned[] = {
        {&CheckPackage, "CheckPackage", 50, {231}},
        {&CheckVarDeclDeleted, "CheckVarDeclDeleted", 100, {0, 1}},
        {&CheckFuncDeclDeleted, "CheckFuncDeclDeleted", 100, {2, 3}},
        {&CheckStructDeclDeleted, "CheckStructDeclDeleted", 100, {5, 6}},
        {&CheckEnumDeclDeleted, "CheckEnumDeclDeleted", 100, {7, 8}},
        {&CheckClassDeclDeleted, "CheckClassDeclDeleted", 100, {9, 10}},
        {&CheckInterfaceDeclDeleted, "CheckInterfaceDeclDeleted", 100, {11, 12, 230}},
        {&CheckExtendDeclDeleted, "CheckExtendDeclDeleted", 100, {13}},
        {&CheckGlobalFuncReturnType, "CheckGlobalFuncReturnType", 100, {16, 17}},
        {&CheckConstFuncBody, "CheckConstFuncBody", 100, {19}},
        {&CheckGlobalFuncParams, "CheckGlobalFuncParams", 100, {14, 15, 20, 21, 22, 23, 25, 26, 28, 30, 31}},
        {&CheckGlobalVarDeprecated, "CheckGlobalVarDeprecated", 100, {33, 34}},
        {&CheckStructMemberVarDeprecated, "CheckStructMemberVarDeprecated", 100, {35, 36}},
        {&CheckGlobalFuncDeprecated, "CheckGlobalFuncDeprecated", 100, {40, 41}},
        {&CheckGlobalVarType, "CheckGlobalVarType", 100, {37, 38}},
        {&CheckGlobalVarConstValue, "CheckGlobalVarConstValue", 100, {39}},
        {&CheckStructDeprecated, "CheckStructDeprecated", 100, {42, 43}},
        {&CheckEnumDeprecated, "CheckEnumDeprecated", 100, {44, 45}},
        {&CheckClassDeprecated, "CheckClassDeprecated", 100, {46, 47}},
        {&CheckInterfaceDeprecated, "CheckInterfaceDeprecated", 100, {48, 49}},
        {&CheckGlobalFuncCAttribute, "CheckGlobalFuncCAttribute", 100, {50, 51}},
        {&CheckStructCAttribute, "CheckStructCAttribute", 100, {52, 53}},
        {&CheckGlobalFuncCallingConv, "CheckGlobalFuncCallingConv", 100, {54}},
        {&CheckGlobalFuncFrozen, "CheckGlobalFuncFrozen", 100, {55}},
        {&CheckGlobalFuncGenerics, "CheckGlobalFuncGenerics", 100, {56, 57, 58, 59, 60, 61, 62}},
        {&CheckStructGenerics, "CheckStructGenerics", 100, {63, 64, 65, 66, 67, 68, 69}},
        {&CheckEnumGenerics, "CheckEnumGenerics", 100, {70, 71, 72, 73, 74, 75, 76}},
        {&CheckClassGenerics, "CheckClassGenerics", 100, {77, 78, 79, 80, 81, 82, 83}},
        {&CheckInterfaceGenerics, "CheckInterfaceGenerics", 100, {84, 85, 86, 87, 88, 89, 90}},
        {&CheckInterfaceMemberFuncGenerics, "CheckInterfaceMemberFuncGenerics", 100, {56, 57, 58, 59, 60, 61, 62}},
        {&CheckInterfaceMemberFuncs, "CheckInterfaceMemberFuncs", 100, {14,  19,  20,  21,  22,  23,  25,  26,  28,
                                                                        30,  31,  91,  92,  93,  94,  95,  96,  97,
                                                                        98,  99,  100, 101, 102, 103, 104, 105, 106,
                                                                        107, 108, 110, 111, 112, 113, 114}},
        {&CheckInterfaceMemberProps, "CheckInterfaceMemberProps", 100, {14,  16,  17,  19,  20,  21,  22,  23,
                                                                        25,  26,  28,  30,  31,  102, 105, 106,
                                                                        107, 109, 110, 115, 116, 117, 118}},
        {&CheckExtendGenerics, "CheckExtendGenerics", 100, {119, 120, 121, 122, 123, 124, 125}},
        {&CheckExtendMemberFuncGenerics, "CheckExtendMemberFuncGenerics", 100, {56, 57, 58, 59, 60, 61, 62}},
        {&CheckExtendMemberFuncs, "CheckExtendMemberFuncs", 100, {14,  16,  17,  19,  20,  21,  22,  23,  25,  26,
                                                                  28,  30,  31,  126, 128, 130, 131, 132, 133, 134,
                                                                  135, 136, 137, 138, 139, 140, 141, 142, 143, 248}},
        {&CheckExtendMemberProps, "CheckExtendMemberProps", 100, {14,  16,  17,  19,  20,  21,  22,  23,  25,
                                                                  26,  28,  30,  31,  127, 129, 144, 145, 146,
                                                                  147, 148, 149, 150, 151, 152, 153, 154, 248}},
        {&CheckStructAddedMembers, "CheckStructAddedMembers", 100, {155, 156, 157, 158}},
        {&CheckStructMemberFuncs, "CheckStructMemberFuncs", 100, {14,  16,  17,  19,  20,  21,  22,  23,  24,  25,
                                                                  26,  28,  29,  30,  31,  32,  159, 160, 161, 162,
                                                                  168, 169, 170, 171, 172, 173, 252, 253, 254}},
        {&CheckStructMemberFuncGenerics, "CheckStructMemberFuncGenerics", 100, {56, 57, 58, 59, 60, 61, 62}},
        {&CheckStructMemberProps, "CheckStructMemberProps", 100, {19, 174, 175, 176, 177, 178}},
        {&CheckEnumAddedMembers, "CheckEnumAddedMembers", 100, {179, 180, 181, 182}},
        {&CheckEnumMemberFuncs,
         "CheckEnumMemberFuncs",
         100,
         {14, 16, 17, 19, 20, 21, 22, 23, 25, 26, 28, 30, 31, 188, 189, 190, 191}},
        {&CheckEnumMemberFuncGenerics, "CheckEnumMemberFuncGenerics", 100, {56, 57, 58, 59, 60, 61, 62}},
        {&CheckEnumMemberProps, "CheckEnumMemberProps", 100, {19, 183, 184, 185, 186, 187}},
        {&CheckClassMemberFuncGenerics, "CheckClassMemberFuncGenerics", 100, {56, 57, 58, 59, 60, 61, 62}},
        {&CheckStructInterfacesDeleted, "CheckStructInterfacesDeleted", 100, {192}},
        {&CheckStructInterfacesChanged, "CheckStructInterfacesChanged", 100, {193}},
        {&CheckEnumInterfacesDeleted, "CheckEnumInterfacesDeleted", 100, {194}},
        {&CheckEnumInterfacesChanged, "CheckEnumInterfacesChanged", 100, {195}},
        {&CheckInterfaceAddsUnimplementedInterface, "CheckInterfaceAddsUnimplementedInterface", 100, {196}},
        {&CheckInterfaceSuperInterfacesDeleted, "CheckInterfaceSuperInterfacesDeleted", 100, {197}},
        {&CheckInterfaceSuperInterfacesChanged, "CheckInterfaceSuperInterfacesChanged", 100, {198}},
        {&CheckAbstractClassAddsUnimplementedInterface, "CheckAbstractClassAddsUnimplementedInterface", 100, {199}},
        {&CheckClassInterfacesDeleted, "CheckClassInterfacesDeleted", 100, {200}},
        {&CheckClassInterfacesChanged, "CheckClassInterfacesChanged", 100, {201}},
        {&CheckClassSuperClassesDeletedOrAdded, "CheckClassSuperClassesDeletedOrAdded", 100, {202, 203}},
        {&CheckClassSuperClassesChanged, "CheckClassSuperClassesChanged", 100, {204}},
        {&CheckExtendInterfacesDeleted, "CheckExtendInterfacesDeleted", 100, {205}},
        {&CheckExtendInterfacesChanged, "CheckExtendInterfacesChanged", 100, {206}},
        {&CheckImportSpecsChanged, "CheckImportSpecsChanged", 100, {207, 208, 209}},
        {&CheckTypeAliasDeclsChanged, "CheckTypeAliasDeclsChanged", 100, {210, 211}},
        {&CheckGlobalVarModifiers, "CheckGlobalVarModifiers", 100, {212, 213, 214}},
        {&CheckGlobalFuncModifiers, "CheckGlobalFuncModifiers", 100, {215, 216, 217}},
        {&CheckStructAccess, "CheckStructAccess", 100, {218}},
        {&CheckEnumAccess, "CheckEnumAccess", 100, {219}},
        {&CheckClassModifiers, "CheckClassModifiers", 100, {220, 221, 222, 223, 224, 225, 226}},
        {&CheckInterfaceModifiers, "CheckInterfaceModifiers", 100, {227, 228, 229, 230}},
        {&CheckStructMemberVarsAddedOrDeleted, "CheckStructMemberVarsAddedOrDeleted", 100, {232, 233, 235, 284}},
        {&CheckStructMemberVarModifiers,
         "CheckStructMemberVarModifiers",
         100,
         {163, 164, 165, 166, 167, 236, 237, 238, 239}},
        {&CheckClassMemberOverridingAdded, "CheckClassMemberOverridingAdded", 100, {240, 241, 242, 243, 244, 245}},
        {&CheckClassOpenMemberAdded, "CheckClassOpenMemberAdded", 100, {246, 247}},
        {&CheckClassOpenMemberOrder, "CheckClassOpenMemberOrder", 100, {248, 249}},
        {&CheckClassMemberPropDeleted, "CheckClassMemberPropDeleted", 100, {251}},
        {&CheckClassMemberFrozenDeleted, "CheckClassMemberFrozenDeleted", 100, {256, 257, 258}},
        {&CheckClassMemberVisibilityChanged, "CheckClassMemberVisibilityChanged", 100, {259, 260, 261}},
        {&CheckClassMemberUnsafeAdded, "CheckClassMemberUnsafeAdded", 100, {262}},
        {&CheckClassMemberConstAdded, "CheckClassMemberConstAdded", 100, {263}},
        {&CheckClassMemberConstDeleted, "CheckClassMemberConstDeleted", 100, {264, 265}},
        {&CheckClassMemberFuncStaticChanged, "CheckClassMemberFuncStaticChanged", 100, {266, 267}},
        {&CheckClassMemberFuncOpenChanged, "CheckClassMemberFuncOpenChanged", 100, {268, 269}},
        {&CheckClassMemberPropStaticChanged, "CheckClassMemberPropStaticChanged", 100, {270, 271}},
        {&CheckClassMemberPropMutDeleted, "CheckClassMemberPropMutDeleted", 100, {272}},
        {&CheckClassMemberDeprecatedChanged, "CheckClassMemberDeprecatedChanged", 100, {273, 274, 275, 276, 277, 278}},
        {&CheckClassMemberFuncs, "CheckClassMemberFuncs", 100, {14, 16, 17, 18, 19, 20, 21,  22,  23,  24,  25, 26,
                                                                27, 28, 29, 30, 31, 32, 250, 252, 253, 254, 255}},
        {&CheckClassMemberProps, "CheckClassMemberProps", 100, {19, 309}},
        {&CheckStructMemberVars, "CheckStructMemberVars", 100, {4, 234, 279, 280, 281, 282, 283, 285}},
        {&CheckClassMemberVars, "CheckClassMemberVars", 100, {285, 297, 299, 300, 301, 302, 303, 304}},
        {&CheckClassStaticMemberVars, "CheckClassStaticMemberVars", 100, {290, 291, 292, 293, 294, 295, 296}},
        {&CheckClassMemberVarsAddedOrDeleted, "CheckClassMemberVarsAddedOrDeleted", 100, {286, 287, 288, 289}},
        {&CheckEnumCtorDeleted, "CheckEnumCtorDeleted", 100, {305}},
        {&CheckEnumCtorOrder, "CheckEnumCtorOrder", 100, {306}},
        {&CheckEnumCtorAdded, "CheckEnumCtorAdded", 100, {307, 308}},
    };
    const auto& table = CheckerTable();
    // Has to be fatal: the loop runs to table.size() and would read past the end of pinned if the
    // table were longer.
    ASSERT_EQ(std::size(pinned), table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1) + " " + std::string(pinned[row].name));
        EXPECT_EQ(table[row].name, pinned[row].name);
        EXPECT_EQ(table[row].rule, pinned[row].rule);
        EXPECT_EQ(table[row].priority, pinned[row].priority);
        // Vectors compare element by element, so the numbers must match in order as well as in
        // value.
        EXPECT_EQ(table[row].ruleIds, pinned[row].ids);
    }
}

// Hand-made rule functions that record the order they ran in.
std::vector<std::string> ranLog;

// Number and result are template arguments because a table row holds a bare function, which can't
// carry captured state; each pair of arguments gives a separate function to register.
template <int N, bool RESULT>
bool Recording(Dsl&, const Diff&, Logger&, const Checker& self)
{
    // self is the entry being run, so the logged priority shows that the function was handed its
    // own Checker: Recording<3, true> registered at 50 logs "3@50".
    ranLog.push_back(std::to_string(N) + "@" + std::to_string(self.priority));
    return RESULT;
}

// Joins a report with a failing result. The text in ranLog shows when it ran, and the logger shows
// that the report was kept although the rule failed.
bool ReportsRuleZero(Dsl&, const Diff&, Logger& logger, const Checker&)
{
    logger.Report(0, {}, false);
    ranLog.push_back("report");
    return false;
}

// Dsl and Diff are built on null pointers, which works because the rule functions registered in
// these tests ignore both. A rule that reads them needs another setup.
struct RunnerTest : testing::Test {
    Dsl dsl{nullptr, nullptr, true, true};
    Diff diff{nullptr, nullptr, nullptr, nullptr, 0};
    Logger logger{true, true};
    // ranLog is shared by the whole file, so entries of an earlier test would otherwise show up in
    // the exact comparisons.
    void SetUp() override { ranLog.clear(); }
};

TEST_F(RunnerTest, SkipsRowsWithoutFunctionsAndKeepsOrder)
{
    std::vector<CheckerTableRow> table = {
        {"A", &Recording<1, true>, 100, {1}},
        {"B", nullptr, 100, {2}},
        {"C", &Recording<3, true>, 50, {3, 4}},
    };
    // Row B is dropped for its null function. The others keep table order, so C is at index 1 in
    // spite of its lower priority: nothing is sorted yet.
    auto registry = CreateCheckersFrom(table);
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[1].ruleIds, (std::set<std::uint64_t>{3, 4}));
    EXPECT_TRUE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_EQ(ranLog, (std::vector<std::string>{"3@50", "1@100"}));
    // RunCheckers sorts the vector it is given: entry 0 was A with 100 before the call and is C
    // with 50 after it. Callers that need registration order afterwards must keep a copy.
    EXPECT_EQ(registry[0].priority, 50u);
}

TEST_F(RunnerTest, EmptyRegistryPasses)
{
    std::vector<Checker> registry;
    // With no entry there is nothing to fail, so the result is true.
    EXPECT_TRUE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_TRUE(logger.GetReports().empty());
}

TEST_F(RunnerTest, FailureStopsHigherPrioritiesOnly)
{
    // The entries at 50 are sorted ahead of those at 100. "first" fails, yet "same" still runs
    // because it shares the priority; "late" and "later" do not, as the failed group ends the run.
    std::vector<Checker> registry = CreateCheckersFrom({
        {"late", &Recording<9, true>, 100, {9}},
        {"first", &ReportsRuleZero, 50, {0}},
        {"same", &Recording<2, true>, 50, {2}},
        {"later", &Recording<8, true>, 100, {8}},
    });
    EXPECT_FALSE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_EQ(ranLog, (std::vector<std::string>{"report", "2@50"}));
    ASSERT_EQ(logger.GetReports().size(), 1u);
}

TEST_F(RunnerTest, FailuresInTheLastGroupDoNotStopIt)
{
    // "a" passes, so the group at 100 starts. There "b" fails, but "c" and "d" still run, and the
    // true from "c" does not undo the failure: the overall result is false.
    std::vector<Checker> registry = CreateCheckersFrom({
        {"a", &Recording<1, true>, 50, {1}},
        {"b", &Recording<2, false>, 100, {2}},
        {"c", &Recording<3, true>, 100, {3}},
        {"d", &Recording<4, false>, 100, {4}},
    });
    EXPECT_FALSE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_EQ(ranLog, (std::vector<std::string>{"1@50", "2@100", "3@100", "4@100"}));
}

TEST_F(RunnerTest, EqualPrioritiesKeepRegistrationOrder)
{
    // The sort by priority must be stable. "b" moves to the front with 5, while "c", "a" and "d"
    // share 7 and must stay as registered; their numbers 3, 1, 4 would expose a sort by name or
    // number.
    std::vector<Checker> registry = CreateCheckersFrom({
        {"c", &Recording<3, true>, 7, {3}},
        {"a", &Recording<1, true>, 7, {1}},
        {"b", &Recording<2, true>, 5, {2}},
        {"d", &Recording<4, true>, 7, {4}},
    });
    EXPECT_TRUE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_EQ(ranLog, (std::vector<std::string>{"2@5", "3@7", "1@7", "4@7"}));
}

// Rule functions that report their number, then return a result or raise an exception.
template <int N, bool RESULT>
bool ReportingRule(Dsl&, const Diff&, Logger& logger, const Checker&)
{
    // Leaves ranLog alone, since these rules also run on several threads and unguarded push_back
    // calls on one vector would be a data race. The logger's reports show the order instead.
    logger.Report(N, {}, false);
    return RESULT;
}

template <int N>
bool ThrowingRule(Dsl&, const Diff&, Logger& logger, const Checker&)
{
    // Reports before it throws, so that a run ending in an exception can be checked for keeping
    // this report too.
    logger.Report(N, {}, false);
    throw std::runtime_error(std::to_string(N));
}

// The result (or the message of the exception) and the reported rule numbers, in order.
std::string RunOutcome(std::vector<Checker> registry, unsigned threads)
{
    // Built anew for each run, so reports don't carry over. The registry comes by value because
    // RunCheckers sorts it in place and the caller uses the same one for several runs.
    Dsl dsl{nullptr, nullptr, true, true};
    Diff diff{nullptr, nullptr, nullptr, nullptr, 0};
    Logger logger{true, true};
    std::string outcome;
    try {
        // If this throws, outcome is not assigned here and the handler sets it. Just
        // std::runtime_error is turned into text; an exception of another type leaves the
        // function.
        outcome = RunCheckers(registry, dsl, diff, logger, threads) ? "true" : "false";
    } catch (const std::runtime_error& error) {
        outcome = std::string("raised ") + error.what();
    }
    // Reached after an exception too, so the reports made before it are part of the outcome:
    // "raised 2 1 2" is the message 2 followed by reports 1 and 2.
    for (const auto& entry : logger.GetReports()) {
        outcome += " " + std::to_string(entry.ruleId);
    }
    return outcome;
}

// Threads may finish their entries in any order, yet the result, the order of the reports and the
// raised exception must be those of a run that takes the entries one by one.
TEST(RunnerThreadsTest, EntriesOfAPriorityOnSeveralThreadsGiveTheInTurnOutcome)
{
    // In case 0, "b" fails at 100, so "c" and "d" still report but "e" at 200 does not: "false 1 2
    // 3 4". In case 1 the failure at 50 keeps 2 and 3 out. In case 2 both "b" and "d" throw; taken
    // in turn, the run ends at "b", so the text has the message 2 and no report from "c" or "d",
    // even if another thread got to them.
    const std::vector<std::pair<std::vector<CheckerTableRow>, std::string>> cases = {
        {{{"a", &ReportingRule<1, true>, 50, {1}},
          {"b", &ReportingRule<2, false>, 100, {2}},
          {"c", &ReportingRule<3, true>, 100, {3}},
          {"d", &ReportingRule<4, false>, 100, {4}},
          {"e", &ReportingRule<5, true>, 200, {5}}},
         "false 1 2 3 4"},
        {{{"a", &ReportingRule<1, false>, 50, {1}},
          {"b", &ReportingRule<2, true>, 100, {2}},
          {"c", &ReportingRule<3, true>, 100, {3}}},
         "false 1"},
        {{{"a", &ReportingRule<1, true>, 100, {1}},
          {"b", &ThrowingRule<2>, 100, {2}},
          {"c", &ReportingRule<3, true>, 100, {3}},
          {"d", &ThrowingRule<4>, 100, {4}}},
         "raised 2 1 2"},
        {{{"a", &ReportingRule<1, true>, 50, {1}},
          {"b", &ReportingRule<2, true>, 100, {2}},
          {"c", &ReportingRule<3, false>, 100, {3}},
          {"d", &ThrowingRule<4>, 200, {4}}},
         "false 1 2 3"},
        {{{"a", &ReportingRule<1, true>, 100, {1}},
          {"b", &ReportingRule<2, true>, 100, {2}},
          {"c", &ReportingRule<3, true>, 100, {3}},
          {"d", &ThrowingRule<4>, 200, {4}}},
         "raised 4 1 2 3 4"},
    };
    // Cases 3 and 4 put a throwing rule at 200. In case 3, "c" fails at 100, so the thrower isn't
    // reached: "false 1 2 3". In case 4 the whole group at 100 passes, so it runs, and its message
    // is followed by the three earlier reports and its own.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const auto registry = CreateCheckersFrom(cases[i].first);
        EXPECT_EQ(RunOutcome(registry, 1), cases[i].second);
        // No priority group above has more than four entries, so 16 covers having more threads
        // than work, and 2 having fewer threads than entries.
        for (unsigned threads : {2U, 4U, 16U}) {
            EXPECT_EQ(RunOutcome(registry, threads), cases[i].second) << threads << " threads";
        }
    }
}

TEST(ContainsNodeTest, IdentityScan)
{
    // a and b are built alike, so a comparison by content could not tell them apart; the scan has
    // to compare addresses.
    Quorvel::AST::VarDecl a;
    Quorvel::AST::VarDecl b;
    std::vector<Quorvel::Ptr<Quorvel::AST::Node>> list = {&a};
    EXPECT_TRUE(ContainsNode(list, &a));
    EXPECT_FALSE(ContainsNode(list, &b));
    EXPECT_FALSE(ContainsNode({}, &a));
    EXPECT_FALSE(ContainsNode(list, nullptr));
}

} // namespace
