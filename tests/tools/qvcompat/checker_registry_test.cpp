// The registration table, the registry built from it and the priority runner.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"
#include "tools/qvcompat/rules/rule_infos.h"

namespace {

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
        EXPECT_TRUE(names.insert(table[row].name).second) << "name used twice";
        if (row > 0) {
            EXPECT_EQ(table[row].priority, 100u);
        }
        EXPECT_FALSE(table[row].ruleIds.empty());
        for (auto id : table[row].ruleIds) {
            EXPECT_LT(id, RULE_COUNT);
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
        std::size_t number;
        std::string_view name;
        std::vector<std::uint64_t> ids;
    };
    const Row rows[] = {
        {2, "CheckVarDeclDeleted", {0, 1}},
        {7, "CheckInterfaceDeclDeleted", {11, 12, 230}},
        {11, "CheckGlobalFuncParams", {14, 15, 20, 21, 22, 23, 25, 26, 28, 30, 31}},
        {25, "CheckGlobalFuncGenerics", {56, 57, 58, 59, 60, 61, 62}},
        {50, "CheckInterfaceAddsUnimplementedInterface", {196}},
        {60, "CheckImportSpecsChanged", {207, 208, 209}},
        {72, "CheckClassOpenMemberOrder", {248, 249}},
        {83, "CheckClassMemberDeprecatedChanged", {273, 274, 275, 276, 277, 278}},
        {84, "CheckClassMemberFuncs", {14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 250,
                                          252, 253, 254, 255}},
        {87, "CheckClassMemberVars", {285, 297, 299, 300, 301, 302, 303, 304}},
    };
    for (const Row& row : rows) {
        const CheckerTableRow& entry = table.at(row.number - 1);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.ruleIds, row.ids) << row.name;
    }
}

// The registry holds a Checker for every row with a function, in table order, with its ids and priority.
TEST(CheckerTableTest, RegistryFollowsTheTable)
{
    const auto& table = CheckerTable();
    std::vector<Checker> registry = CreateCheckers();
    std::size_t next = 0;
    for (const CheckerTableRow& row : table) {
        if (row.rule == nullptr) {
            continue;
        }
        ASSERT_LT(next, registry.size()) << row.name;
        const Checker& entry = registry[next++];
        EXPECT_EQ(entry.priority, row.priority) << row.name;
        EXPECT_EQ(entry.ruleIds, std::set<std::uint64_t>(row.ruleIds.begin(), row.ruleIds.end())) << row.name;
        ASSERT_NE(entry.rule.target<RuleFunction>(), nullptr);
        EXPECT_EQ(*entry.rule.target<RuleFunction>(), row.rule) << row.name;
    }
    EXPECT_EQ(next, registry.size());
}

// Hand-made rule functions that record the order they ran in.
std::vector<std::string> ranLog;

template <int N, bool RESULT> bool Recording(Dsl&, const Diff&, Logger&, const Checker& self)
{
    ranLog.push_back(std::to_string(N) + "@" + std::to_string(self.priority));
    return RESULT;
}

bool ReportsRuleZero(Dsl&, const Diff&, Logger& logger, const Checker&)
{
    logger.Report(0, {}, false);
    ranLog.push_back("report");
    return false;
}

struct RunnerTest : testing::Test {
    Dsl dsl{nullptr, nullptr, true, true};
    Diff diff{nullptr, nullptr, nullptr, nullptr, 0};
    Logger logger{true, true};
    void SetUp() override { ranLog.clear(); }
};

TEST_F(RunnerTest, SkipsRowsWithoutFunctionsAndKeepsOrder)
{
    std::vector<CheckerTableRow> table = {
        {"A", &Recording<1, true>, 100, {1}},
        {"B", nullptr, 100, {2}},
        {"C", &Recording<3, true>, 50, {3, 4}},
    };
    auto registry = CreateCheckersFrom(table);
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[1].ruleIds, (std::set<std::uint64_t>{3, 4}));
    EXPECT_TRUE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_EQ(ranLog, (std::vector<std::string>{"3@50", "1@100"}));
    EXPECT_EQ(registry[0].priority, 50u);
}

TEST_F(RunnerTest, EmptyRegistryPasses)
{
    std::vector<Checker> registry;
    EXPECT_TRUE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_TRUE(logger.GetReports().empty());
}

TEST_F(RunnerTest, FailureStopsHigherPrioritiesOnly)
{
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
    std::vector<Checker> registry = CreateCheckersFrom({
        {"c", &Recording<3, true>, 7, {3}},
        {"a", &Recording<1, true>, 7, {1}},
        {"b", &Recording<2, true>, 5, {2}},
        {"d", &Recording<4, true>, 7, {4}},
    });
    EXPECT_TRUE(RunCheckers(registry, dsl, diff, logger));
    EXPECT_EQ(ranLog, (std::vector<std::string>{"2@5", "3@7", "1@7", "4@7"}));
}

TEST(ContainsNodeTest, IdentityScan)
{
    Quorvel::AST::VarDecl a;
    Quorvel::AST::VarDecl b;
    std::vector<Quorvel::Ptr<Quorvel::AST::Node>> list = {&a};
    EXPECT_TRUE(ContainsNode(list, &a));
    EXPECT_FALSE(ContainsNode(list, &b));
    EXPECT_FALSE(ContainsNode({}, &a));
    EXPECT_FALSE(ContainsNode(list, nullptr));
}

} // namespace
