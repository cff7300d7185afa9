// The failure log and the printed report: golden output for hand-made entries.
#include <gtest/gtest.h>

#include <sstream>

#include "quorvel/ast/decl.h"
#include "quorvel/ast/expr.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/report/logger.h"

namespace {

using Quorvel::Position;
using Quorvel::Ptr;
using Quorvel::SourceManager;
using namespace Quorvel::AST;
using QvCompatTest::Placed;
using QvCompatTest::World;

// Write is given only this tag, through ReportSides. Nodes that carry it print [BEFORE], and nodes
// that carry NEW_TAG print [AFTER].
constexpr int OLD_TAG = 7;
constexpr int NEW_TAG = 8;

// A declaration of a side with its source range; `raw` makes its identifier raw.
template <typename T>
T& MakeDecl(World& nodes, std::string name, int tag, Position begin, Position end, bool raw = false)
{
    T& decl = Placed(nodes.Declare<T>(name), tag, begin, end);
    // A raw name is printed in backquotes, so the function type in GoldenReport comes out as
    // `type`.
    decl.identifier.isRaw = raw;
    return decl;
}

// The first number of a Position is a file index, counted in the order of the AddSource calls. Old
// index 1 is therefore more.qv, and {1, 2, 5} prints as /home/lib/src/more.qv:2:5. Swapping the
// calls would change the golden text.
struct Sides {
    SourceManager oldSources;
    SourceManager newSources;
    Sides()
    {
        oldSources.AddSource("/home/lib/src/shape.qv");
        oldSources.AddSource("/home/lib/src/more.qv");
        newSources.AddSource("/home/lib2/src/shape.qv");
    }
    std::string Write(const Logger& logger) const
    {
        std::ostringstream out;
        logger.Write(out, ReportSides{OLD_TAG, oldSources, newSources});
        return out.str();
    }
};

TEST(LoggerTest, NoEntriesIsCompatible)
{
    World nodes;
    Sides sides;
    Logger logger(true, true);
    auto& shape = MakeDecl<ClassDecl>(nodes, "Shape", OLD_TAG, {0, 3, 1}, {0, 9, 2});
    // A check that passed (true) leaves no entry, even with a declaration attached, so Write sees
    // an empty log.
    logger.Report(9, {&shape}, true);
    EXPECT_TRUE(logger.GetReports().empty());
    EXPECT_EQ(sides.Write(logger), "Compatible!\n");
}

TEST(LoggerTest, ReportKeepsEveryFailureInOrder)
{
    World nodes;
    Logger logger(true, true);
    auto& shape = MakeDecl<ClassDecl>(nodes, "Shape", OLD_TAG, {0, 3, 1}, {0, 9, 2});
    logger.Report(9, {&shape}, false);
    // The same rule and declaration again give a second entry: nothing is merged. The third call
    // shows that a failure without declarations is stored too.
    logger.Report(9, {&shape}, false);
    logger.Report(1, {}, false);
    ASSERT_EQ(logger.GetReports().size(), 3u);
    EXPECT_EQ(logger.GetReports()[0].ruleId, 9u);
    EXPECT_EQ(logger.GetReports()[2].ruleId, 1u);
    EXPECT_EQ(logger.GetReports()[1].decls.front().get(), &shape);
}

// Rule 9 carries both flags, rule 1 only abi, rule 97 only api.
struct ModeCase {
    bool api;
    bool abi;
    const char* tag9;
    const char* tag1;
    const char* tag97;
};

class LoggerModeTest : public testing::TestWithParam<ModeCase> {};

// A rule with both flags follows the modes: API/ABI, API or ABI. Rule 1 keeps ABI even when only
// api is on, and rule 97 becomes ABI when only abi is on.
TEST_P(LoggerModeTest, TagWordsFollowRuleFlagsAndModes)
{
    const ModeCase& mode = GetParam();
    EXPECT_STREQ(RuleTagWord(9, mode.api, mode.abi), mode.tag9);
    EXPECT_STREQ(RuleTagWord(1, mode.api, mode.abi), mode.tag1);
    EXPECT_STREQ(RuleTagWord(97, mode.api, mode.abi), mode.tag97);
}

TEST_P(LoggerModeTest, GoldenReport)
{
    World nodes;
    const ModeCase& mode = GetParam();
    Sides sides;
    auto& oldShape = MakeDecl<ClassDecl>(nodes, "Shape", OLD_TAG, {0, 3, 1}, {0, 9, 2});
    auto& newShape = MakeDecl<ClassDecl>(nodes, "Shape", NEW_TAG, {0, 4, 1}, {0, 10, 2});
    auto& rawFunc = MakeDecl<FuncDecl>(nodes, "type", OLD_TAG, {1, 2, 5}, {1, 2, 30}, true);
    auto& enumCtor = MakeDecl<FuncDecl>(nodes, "Red", NEW_TAG, {0, 12, 7}, {0, 12, 16});
    // This attribute alone changes the printed kind from func_decl to enum_constructor_decl.
    enumCtor.EnableAttr(Attribute::ENUM_CONSTRUCTOR);
    // An expression has no declaration kind or name to print, so its line begins directly with
    // [BEFORE].
    auto& reference = Placed(nodes.Make<RefExpr>(), OLD_TAG, {1, 5, 9}, {1, 5, 12});
    // File 42 is not in the old table, so the path falls back to file 0, shape.qv, while line and
    // column stay 1:1-1:10.
    auto& strayFile = MakeDecl<VarDecl>(nodes, "x", OLD_TAG, {42, 1, 1}, {42, 1, 10});

    Logger logger(mode.api, mode.abi);
    logger.Report(9, {&oldShape, &newShape}, false);
    logger.Report(1, {&rawFunc, &enumCtor}, false);
    logger.Report(97, {&reference, &strayFile}, false);
    // Without declarations only the heading line is written. ModeCase has no column for rule 231,
    // so the expected text asks RuleTagWord for its tag.
    logger.Report(231, {}, false);

    std::string expected = std::string("Incompatible!\n\n") + "[" + mode.tag9 +
        "] Class declaration visible outside the module deleted or made private.\n"
        "  class_decl Shape: [BEFORE] /home/lib/src/shape.qv:3:1-9:2\n"
        "  class_decl Shape: [AFTER] /home/lib2/src/shape.qv:4:1-10:2\n"
        "[" +
        mode.tag1 +
        "] Changed location of private variable declaration visible outside the module.\n"
        "  func_decl `type`: [BEFORE] /home/lib/src/more.qv:2:5-2:30\n"
        "  enum_constructor_decl Red: [AFTER] /home/lib2/src/shape.qv:12:7-12:16\n"
        "[" +
        mode.tag97 + "] " + "Added member function without a default implementation of interface." +
        "\n"
        "  [BEFORE] /home/lib/src/more.qv:5:9-5:12\n"
        "  var_decl x: [BEFORE] /home/lib/src/shape.qv:1:1-1:10\n"
        "[" +
        RuleTagWord(231, mode.api, mode.abi) + "] " + "Package name or package access level changed." + "\n";
    EXPECT_EQ(sides.Write(logger), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoggerModeTest,
                         testing::Values(ModeCase{true, true, "API/ABI", "ABI", "API"},
                                         ModeCase{true, false, "API", "ABI", "API"},
                                         ModeCase{false, true, "ABI", "ABI", "ABI"}));

TEST(LoggerTest, FilePathFallsBackToFileZeroThenToAClearWord)
{
    SourceManager none;
    EXPECT_EQ(ReportFilePath(none, 0), UNKNOWN_FILE_PATH);
    EXPECT_EQ(ReportFilePath(none, 3), UNKNOWN_FILE_PATH);
    SourceManager unnamed;
    // File 0 exists here but has an empty name. Index 1 has its own path, while 0 and the absent 9
    // both end at file 0 and give the unknown word.
    unnamed.AddSource("");
    unnamed.AddSource("/b.qv");
    EXPECT_EQ(ReportFilePath(unnamed, 1), "/b.qv");
    EXPECT_EQ(ReportFilePath(unnamed, 0), UNKNOWN_FILE_PATH);
    EXPECT_EQ(ReportFilePath(unnamed, 9), UNKNOWN_FILE_PATH);
    SourceManager named;
    named.AddSource("/a.qv");
    // Index 9 is absent, but file 0 has a name this time, so that name is used.
    EXPECT_EQ(ReportFilePath(named, 9), "/a.qv");
}

TEST(LoggerTest, NodeLinesOfAnEmptySourceTableNameNoEmptyPath)
{
    World nodes;
    SourceManager none;
    auto& decl = MakeDecl<VarDecl>(nodes, "x", NEW_TAG, {5, 1, 1}, {5, 1, 2});
    Logger logger(true, true);
    logger.Report(0, {&decl}, false);
    std::ostringstream out;
    logger.Write(out, ReportSides{OLD_TAG, none, none});
    // Only the node line is searched for, so the heading of rule 0 does not matter. File 5 and the
    // fallback file 0 are both absent, and the line must still show a word before the position.
    EXPECT_NE(out.str().find("  var_decl x: [AFTER] <unknown file>:1:1-1:2\n"), std::string::npos) << out.str();
}

} // namespace
