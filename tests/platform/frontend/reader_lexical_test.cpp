// Literals, comments, line ends and columns as the reader sees them.
#include <gtest/gtest.h>

#include "reader_fixture.h"

namespace {

using namespace Quorvel::AST;

// One literal as written after `let a = `. `value` is the expected `stringValue`, while `source`
// serves twice: as input and as the expected `rawString`.
struct LiteralCase {
    const char* source;
    LitConstKind kind;
    std::string value;
};

class ReaderLiteral : public testing::TestWithParam<LiteralCase> {};

// Reads the literal as the initializer of a variable, so it passes through the whole parser. The
// casts are asserted first because the later checks dereference their results.
TEST_P(ReaderLiteral, ValueAndSpelling)
{
    const auto& c = GetParam();
    QvTest::Parsed p;
    QvTest::ParseInto(p, std::string("let a = ") + c.source + "\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto* var = dynamic_cast<VarDecl*>(p.pkg->files.at(0)->decls.at(0).get());
    ASSERT_NE(var, nullptr);
    auto* lit = dynamic_cast<LitConstExpr*>(var->initializer.get());
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->kind, c.kind);
    EXPECT_EQ(lit->stringValue, c.value);
    EXPECT_EQ(lit->rawString, c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Literals, ReaderLiteral,
    testing::Values(LiteralCase{"42", LitConstKind::INTEGER, "42"},
                    LiteralCase{"1_000i64", LitConstKind::INTEGER, "1_000i64"},
                    LiteralCase{"0xFF_u8", LitConstKind::INTEGER, "0xFF_u8"},
                    LiteralCase{"0b1010", LitConstKind::INTEGER, "0b1010"},
                    LiteralCase{"0o17", LitConstKind::INTEGER, "0o17"}, LiteralCase{"2.5", LitConstKind::FLOAT, "2.5"},
                    LiteralCase{"1e-3", LitConstKind::FLOAT, "1e-3"}, LiteralCase{"3f32", LitConstKind::FLOAT, "3f32"},
                    LiteralCase{"\"a\\tb\\\"c\"", LitConstKind::STRING, "a\tb\"c"},
                    LiteralCase{"'single'", LitConstKind::STRING, "single"},
                    LiteralCase{"\"\\u{48}\\u{e9}\\u{1F600}\"", LitConstKind::STRING, "H\xc3\xa9\xf0\x9f\x98\x80"},
                    LiteralCase{"\"caf\xc3\xa9\"", LitConstKind::STRING, "caf\xc3\xa9"},
                    LiteralCase{"r'\\n'", LitConstKind::RUNE, "\n"},
                    LiteralCase{"r\"\xc3\xa9\"", LitConstKind::RUNE, "\xc3\xa9"},
                    LiteralCase{"true", LitConstKind::BOOL, "true"}, LiteralCase{"()", LitConstKind::UNIT, "()"}));

TEST(ReaderLexical, CommentsTabsAndCarriageReturns)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p,
                      "/* a /* nested */ comment */ // line comment\r\n"
                      "\tlet a = 1 // after\r\n"
                      "let /* inline */ b = 2\r\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto& decls = p.pkg->files.at(0)->decls;
    ASSERT_EQ(decls.size(), 2u);
    // A tab is one byte column.
    EXPECT_EQ(decls[0]->begin, Quorvel::Position(0, 2, 2));
    // The end is one past the last token: the tab is column 1, `let` starts at 2 and `1` stands at
    // 10, which gives 11. Neither the trailing comment nor the carriage return counts.
    EXPECT_EQ(decls[0]->end, Quorvel::Position(0, 2, 11));
    EXPECT_EQ(decls[1]->identifier.begin, Quorvel::Position(0, 3, 18));
}

// The same two characters `>>` must close two type argument lists in the type and form one shift
// operator in the initializer, so the lexer's view of `>` depends on context.
TEST(ReaderLexical, GreaterSignsCloseTypeArgumentsAndJoinIntoOperators)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "let a: Array<Array<Int64>> = b >> 2 >= c\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto* var = dynamic_cast<VarDecl*>(p.pkg->files.at(0)->decls.at(0).get());
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->type->ToString(), "Array<Array<Int64>>");
    // `>>` binds tighter than `>=`, so the comparison is the root and the shift is its left
    // operand.
    auto* ge = dynamic_cast<BinaryExpr*>(var->initializer.get());
    ASSERT_NE(ge, nullptr);
    EXPECT_EQ(ge->op, ">=");
    auto* shift = dynamic_cast<BinaryExpr*>(ge->leftExpr.get());
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->op, ">>");
}

// The input gives three statements: `let a = b`, `-c` and `d.e()`. A minus on a new line starts a
// unary expression instead of continuing `b`, whereas a leading `.` continues the line before it.
TEST(ReaderLexical, AnOperatorOnANewLineEndsTheStatement)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "func f(): Unit {\n    let a = b\n    -c\n    d\n        .e()\n}\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto* f = dynamic_cast<FuncDecl*>(p.pkg->files.at(0)->decls.at(0).get());
    ASSERT_NE(f, nullptr);
    auto& body = f->funcBody->body->body;
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[1]->astKind, ASTKind::UNARY_EXPR);
    EXPECT_EQ(body[2]->astKind, ASTKind::CALL_EXPR);
}

// Without a source manager the path prints as `<unknown>`. With one, an id that was never
// registered, here 9 with one file present, falls back to the path of file 0; line and column are
// printed as given either way.
TEST(ReaderLexical, DiagnosticsWithoutSourcesOrWithUnknownFiles)
{
    Quorvel::DiagnosticEngine bare;
    bare.SetEcho(false);
    bare.Error(Quorvel::Position(3, 1, 2), "m");
    EXPECT_EQ(bare.GetErrors().at(0), "<unknown>:1:2: m");
    QvTest::Parsed p;
    p.sm.AddSource("main.qvo");
    p.diag.Error(Quorvel::Position(9, 4, 5), "m");
    EXPECT_EQ(p.diag.GetErrors().at(0), "main.qvo:4:5: m");
}

} // namespace
