// The reader on hostile input: deep nesting, long chains, exhausted arena, unreadable files.
// Each gives one diagnostic and no package, never a crash or a hang.
#include <gtest/gtest.h>

#include <sstream>

#include "quorvel/ast/dump.h"
#include "reader_fixture.h"
#include "tests/support/stream_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds the whole text up front, reserving the exact size, so that inputs with 100000 repeats
// need no regrowing while they are filled.
std::string Repeat(const std::string& s, std::size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

struct HostileCase {
    const char* name;
    std::string text;
};

class ReaderHostile : public testing::TestWithParam<HostileCase> {};

// The count is asserted before the message is read, both to protect the index and to show that
// unwinding from a deep level does not add further errors for the levels above it.
TEST_P(ReaderHostile, FailsWithOneNestingDiagnostic)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, GetParam().text);
    EXPECT_FALSE(p.pkg);
    ASSERT_EQ(p.diag.GetErrorCount(), 1u);
    EXPECT_NE(p.diag.GetErrors()[0].find("nesting too deep"), std::string::npos) << p.diag.GetErrors()[0];
}

// Far beyond what recursion with a stack frame per level could be expected to survive, so a
// construct that misses the depth check shows up as a crash. The chain ` + 1` alone makes a text
// of about 400 KB.
const std::size_t DEEP = 100000;

// The cases cover nesting in brackets and also chains with no brackets. A chain such as `1 + 1 +
// 1` can be read by a loop, yet its tree gains a level per operator, and any later recursive walk
// would go as deep. In `blocks` each repeat opens one brace, so the same number of closing braces
// balances it. The lambda names each test after its case, which gtest requires to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Deep, ReaderHostile,
    testing::Values(HostileCase{"parens", "let a = " + Repeat("(", DEEP) + "1" + Repeat(")", DEEP) + "\n"},
                    HostileCase{"unary", "let a = " + Repeat("-", DEEP) + "1\n"},
                    HostileCase{"binaryChain", "let a = 1" + Repeat(" + 1", DEEP) + "\n"},
                    HostileCase{"rightAssocPower", "let a = 1" + Repeat(" ** 1", DEEP) + "\n"},
                    HostileCase{"callChain", "let a = f" + Repeat("()", DEEP) + "\n"},
                    HostileCase{"memberChain", "let a = f" + Repeat(".g", DEEP) + "\n"},
                    HostileCase{"assignChain", "func f(): Unit { a" + Repeat(" = a", DEEP) + " }\n"},
                    HostileCase{"blocks", "func f(): Unit " + Repeat("{ if (a) ", DEEP) + Repeat("}", DEEP) + "\n"},
                    HostileCase{"elseIfChain", "func f(): Unit { if (a) {}" + Repeat(" else if (a) {}", DEEP) + " }\n"},
                    HostileCase{"optionTypes", "let a: " + Repeat("?", DEEP) + "Int64 = 1\n"},
                    HostileCase{"typeArguments", "let a: " + Repeat("A<", DEEP) + "B" + Repeat(">", DEEP) + " = 1\n"},
                    HostileCase{"qualifiedType", "let a: a" + Repeat(".b", DEEP) + " = 1\n"},
                    HostileCase{"functionTypes", "let a: " + Repeat("() -> ", DEEP) + "Unit = 1\n"},
                    HostileCase{"arrays", "let a = " + Repeat("[", DEEP) + Repeat("]", DEEP) + "\n"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// The counterpart of the hostile cases: 40 levels of parentheses must still be accepted, so the
// limit cannot be lowered below ordinary use unnoticed.
TEST(ReaderRobustness, NestingWithinTheLimitIsRead)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "let a = " + Repeat("(", 40) + "1" + Repeat(")", 40) + "\n");
    EXPECT_TRUE(p.pkg);
    EXPECT_EQ(p.diag.GetErrorCount(), 0u);
}

// The smallest arena meets 5000 declarations, a text of 50000 bytes. Running out must surface as a
// diagnostic at 1:1, the start of the file, rather than at the declaration that happened to be
// read when space ran out.
TEST(ReaderRobustness, ExhaustedArenaIsAFailedLoad)
{
    QvTest::Parsed p(Quorvel::NodeArena::MIN_CAPACITY);
    QvTest::ParseInto(p, Repeat("let a = 1\n", 5000));
    EXPECT_FALSE(p.pkg);
    ASSERT_EQ(p.diag.GetErrorCount(), 1u);
    EXPECT_EQ(p.diag.GetErrors()[0], "test.qvo:1:1: the interface file is too large to read");
}

// The message carries no path and line prefix, since no text was read that a position could point
// into; the path is named within the message instead.
TEST(ReaderRobustness, UnreadableFileIsAFailedLoad)
{
    QvTest::Parsed p;
    p.pkg = Quorvel::ParseInterfaceFile("/nonexistent/dir/x.qvo", p.sm, p.diag, p.arena);
    EXPECT_FALSE(p.pkg);
    ASSERT_EQ(p.diag.GetErrorCount(), 1u);
    EXPECT_EQ(p.diag.GetErrors()[0], "cannot read interface file '/nonexistent/dir/x.qvo'");
}

// A file reads as its text does, and the source table keeps the file's text.
TEST(ReaderRobustness, AFileReadsAsItsTextAndItsTextIsKept)
{
    const QvTest::TempDir dir;
    // The first text has a section with nothing in it, the second a header and one section, the
    // third the full fixture. Each round writes to the same file name and reads it into fresh
    // state.
    for (const std::string& text :
         {std::string("#file \"a\"\n"), std::string("public package p\n#file \"s.qv\"\nfunc f(): Unit {}\n"),
          QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo"))}) {
        const std::string path = dir.Write("in.qvo", text);
        QvTest::Parsed fromFile;
        fromFile.pkg = Quorvel::ParseInterfaceFile(path, fromFile.sm, fromFile.diag, fromFile.arena);
        QvTest::Parsed fromText;
        // The file's path is passed along so that both source tables name their first file alike.
        QvTest::ParseInto(fromText, text, path);
        ASSERT_TRUE(fromFile.pkg);
        ASSERT_TRUE(fromText.pkg);
        std::ostringstream a;
        std::ostringstream b;
        Quorvel::AST::DumpTree(*fromFile.pkg, fromFile.sm, a);
        Quorvel::AST::DumpTree(*fromText.pkg, fromText.sm, b);
        EXPECT_EQ(a.str(), b.str());
        // Id 0 is the interface file itself; the sections found in it are registered after it.
        EXPECT_EQ(fromFile.sm.GetSource(0).buffer, text);
        EXPECT_EQ(fromFile.sm.GetNumberOfFiles(), fromText.sm.GetNumberOfFiles());
    }
}

TEST(ReaderRobustness, NulAndHighBytesOutsideStringsAreRejected)
{
    // The explicit length 10 keeps the NUL as the last byte, after the nine characters of `let a =
    // 1`; without it the string would stop before the NUL. The byte ff cannot occur in valid
    // UTF-8.
    for (std::string text : {std::string("let a = 1\0", 10), std::string("let \xff = 1\n")}) {
        QvTest::Parsed p;
        QvTest::ParseInto(p, text);
        EXPECT_FALSE(p.pkg);
        EXPECT_EQ(p.diag.GetErrorCount(), 1u);
    }
}

// Builds its own objects instead of using `Parsed`, whose constructor turns the echo off. Here the
// echo is what is tested.
TEST(ReaderRobustness, ErrorLineGoesToStandardErrorWithPrefix)
{
    Quorvel::SourceManager sm;
    Quorvel::DiagnosticEngine diag;
    diag.SetSourceManager(&sm);
    // Declared before `pkg` so that the package is destroyed first, while the arena holding its
    // nodes still exists.
    Quorvel::NodeArena arena;
    Quorvel::OwnedPtr<Quorvel::AST::Package> pkg;
    std::string err = QvTest::CaptureOutput([&] {
                          pkg = Quorvel::ParseInterfaceText("let = 1\n", "p.qvo", sm, diag, arena);
                      }).err;
    EXPECT_FALSE(pkg);
    EXPECT_NE(err.find("error"), std::string::npos);
    // The column is that of the token found: in `let = 1` the `=` stands at column 5.
    EXPECT_NE(err.find("p.qvo:1:5: expected a variable name, found '='\n"), std::string::npos) << err;
}

} // namespace
