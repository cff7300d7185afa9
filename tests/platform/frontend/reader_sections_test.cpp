// The `#file` sections of a text read on several threads give what reading them in turn gives:
// the same tree in the same address order, the same first error, whatever the arena set aside.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "address_order.h"
#include "quorvel/ast/dump.h"
#include "quorvel/parse/lexer.h"
#include "reader_fixture.h"

namespace {

// One section's declarations, their names ending in `k`.
std::string SectionBody(int k)
{
    // The number keeps names distinct between sections, as in `fn3`, `Cn3` and `Sn3` for section
    // 3.
    const std::string n = std::to_string(k);
    // Covers a generic function, class, struct with a primary constructor, enum, alias and
    // extension, so one section exercises many node kinds. `Bound` and `BaseA` are not declared
    // here; they come from the text that `Sections` puts in front.
    return "public func fn" + n + "<T>(a: T, b: Int64): Int64 where T <: Bound { 0 }\n" + "public open class Cn" + n +
        "<T> <: BaseA where T <: Bound {\n" + "    public init(x: Int64) {}\n" +
        "    public func m(x: Int64): Int64 { x + 1 }\n" + "    public prop p: Int64 { get() { 0 } }\n" +
        "    public var v: Int64 = 0\n}\n" + "@Deprecated\npublic struct Sn" + n + " {\n" + "    public Sn" + n +
        "(public let x: Int64) {}\n" + "    public mut func bump(): Unit {}\n}\n" + "public enum En" + n +
        " {\n    | An" + n + "\n    | Bn" + n + "(Int64)\n}\n" + "public type Tn" + n + " = Int64\n" + "extend Sn" + n +
        " {\n    public func ext(): Int64 { 0 }\n}\n";
}

// Builds a header followed by `count` sections. An entry of `replaced` swaps the body of the
// section with that index but keeps its `#file` line; an index outside 0 to `count` - 1 has no
// effect, and of two entries for one index the later wins.
std::string Sections(int count, const std::vector<std::pair<int, std::string>>& replaced = {})
{
    // These three lines stand before the first directive, so they belong to the interface file
    // itself and not to a section.
    std::string text = "public package p\npublic interface Bound {}\npublic open class BaseA {}\n";
    for (int k = 0; k < count; ++k) {
        text += "#file \"src/s" + std::to_string(k) + ".qv\"\n";
        std::string body = SectionBody(k);
        for (const auto& [at, other] : replaced) {
            if (at == k) {
                body = other;
            }
        }
        text += body;
    }
    return text;
}

// Options for the read on four threads. The default argument is taken from a default
// `ParseOptions`, so a plain `Apart()` leaves the space per token as the parser has it, while the
// test of outgrown parts passes a tiny value.
Quorvel::ParseOptions Apart(std::size_t bytesPerToken = Quorvel::ParseOptions{}.sectionBytesPerToken)
{
    Quorvel::ParseOptions options;
    options.sectionsApartFrom = 0;
    options.sectionThreads = 4;
    options.sectionBytesPerToken = bytesPerToken;
    return options;
}

// One thread gives the reference result that the tests compare the threaded read against.
Quorvel::ParseOptions InTurn()
{
    Quorvel::ParseOptions options;
    options.sectionThreads = 1;
    return options;
}

// The paths of the files a source manager holds, in id order.
std::vector<std::string> Files(const Quorvel::SourceManager& sm)
{
    std::vector<std::string> paths;
    for (unsigned int id = 0; id < sm.GetNumberOfFiles(); ++id) {
        paths.push_back(sm.GetSource(id).path);
    }
    return paths;
}

// Parses on construction and keeps the parse alive beside its dump, so that a test can look at the
// tree, the diagnostics and the source table afterwards. `dump` stays empty if there is no
// package, which lets two failed reads compare equal.
struct Read {
    QvTest::Parsed parsed;
    std::string dump;

    Read(const std::string& text, const Quorvel::ParseOptions& options,
         std::size_t arenaCapacity = Quorvel::NodeArena::DEFAULT_CAPACITY)
        : parsed(arenaCapacity)
    {
        QvTest::ParseInto(parsed, text, "test.qvo", options);
        if (parsed.pkg) {
            std::ostringstream out;
            Quorvel::AST::DumpTree(*parsed.pkg, parsed.sm, out);
            dump = out.str();
        }
    }
};

// Besides equal dumps, the nodes must lie in source order in memory, although several threads may
// have built them. The last two cases force the fallback, whose result must be just as good.
TEST(ReaderSections, ReadApartTheyGiveTheTreeReadInTurn)
{
    struct Case {
        const char* what;
        std::string text;
        Quorvel::ParseOptions options;
        std::size_t arenaCapacity = Quorvel::NodeArena::DEFAULT_CAPACITY;
    };
    const std::string golden = QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo"));
    const std::vector<Case> cases = {
        {"twelve sections", Sections(12), Apart()},
        {"one section", Sections(1), Apart()},
        {"every construct", golden, Apart()},
        // Parts too small for any section: the sections are read again in turn.
        {"parts outgrown", Sections(12), Apart(1)},
        // An arena too small for the parts set aside: the sections are read in turn.
        {"arena too small for the parts", Sections(12), Apart(), std::size_t{1} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read inTurn(c.text, InTurn());
        // Only this read gets the case's arena capacity. The reference keeps the default, so a
        // small arena cannot spoil both sides of the comparison.
        Read apart(c.text, c.options, c.arenaCapacity);
        ASSERT_TRUE(inTurn.parsed.pkg);
        ASSERT_TRUE(apart.parsed.pkg);
        EXPECT_EQ(apart.dump, inTurn.dump);
        EXPECT_EQ(apart.parsed.pkg->files.size(), inTurn.parsed.pkg->files.size());
        QvTest::ExpectAddressesInSourceOrder(*apart.parsed.pkg);
    }
}

// A failure must not depend on which thread reaches its error first. Diagnostics, dump, presence
// of a package and registered files are all compared with the read in turn.
TEST(ReaderSections, ReadApartTheyFailAsReadInTurn)
{
    struct Case {
        const char* what;
        std::string text;
        // Known to fail in turn; the others only have to agree.
        bool fails;
    };
    // The first case has errors in sections 3 and 7, and only that of section 3 may be reported,
    // even if section 7 is finished earlier. The last two put a directive where a declaration is
    // still open, so a section cannot be parsed on its own terms there.
    const std::vector<Case> cases = {
        {"errors in two sections: the first one is reported",
         Sections(9, {{3, "public func broken3(: Int64 {}\n"}, {7, "public class {}\n"}}), true},
        {"an error in the last section", Sections(5, {{4, "public struct S4 {\n"}}), true},
        {"a directive inside a body", Sections(6, {{2, "public func f(): Int64 {\n#file \"inner.qv\"\n0 }\n"}}), false},
        {"a directive inside parentheses", Sections(6, {{1, "public func g(a: Int64,\n#file \"x.qv\"\n) {}\n"}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read inTurn(c.text, InTurn());
        Read apart(c.text, Apart());
        // Checks the reference itself. Without it, a malformed text that both ways wrongly accept
        // would pass as agreement.
        if (c.fails) {
            EXPECT_FALSE(inTurn.parsed.pkg);
            EXPECT_EQ(inTurn.parsed.diag.GetErrorCount(), 1u);
        }
        EXPECT_EQ(apart.parsed.diag.GetErrors(), inTurn.parsed.diag.GetErrors());
        EXPECT_EQ(apart.dump, inTurn.dump);
        EXPECT_EQ(static_cast<bool>(apart.parsed.pkg), static_cast<bool>(inTurn.parsed.pkg));
        // The source table must match after a failure too, so files registered by sections behind
        // the error would show here.
        EXPECT_EQ(Files(apart.parsed.sm), Files(inTurn.parsed.sm));
    }
}

// Every field of both lists, the first difference named.
void ExpectSameTokens(const Quorvel::TokenList& a, const Quorvel::TokenList& b)
{
    // Fatal because the loop indexes both lists by the length of the first. An assertion in this
    // helper returns from the helper only; the calling test goes on.
    ASSERT_EQ(a.tokens.size(), b.tokens.size());
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        const Quorvel::Token& x = a.tokens[i];
        const Quorvel::Token& y = b.tokens[i];
        // Packs a token's fields into a tuple so that one comparison covers them all. A field
        // added to `Token` has to be added here by hand, or differences in it go unseen.
        const auto fields = [](const Quorvel::Token& t) {
            return std::make_tuple(t.offset, t.length, t.fileID, t.line, t.column, t.physLine, t.aux, t.kind, t.raw,
                                   t.newlineBefore, t.reserved);
        };
        // Stops at the first difference, since one extra or missing token shifts all those behind
        // it and would flood the output.
        ASSERT_EQ(fields(x), fields(y)) << "token " << i << " '" << a.Text(x) << "'";
    }
    EXPECT_EQ(a.sections, b.sections);
    ASSERT_EQ(a.extras.size(), b.extras.size());
    for (std::size_t i = 0; i < a.extras.size(); ++i) {
        EXPECT_EQ(a.extras[i].value, b.extras[i].value) << "extra " << i;
        EXPECT_EQ(a.extras[i].physColumn, b.extras[i].physColumn) << "extra " << i;
    }
}

// Runs the lexer alone, without the parser, and keeps its result, its error and the source table
// for comparison.
struct Lexed {
    Quorvel::SourceManager sm;
    Quorvel::TokenList list;
    Quorvel::LexError error;
    bool ok = false;

    Lexed(const std::string& text, std::size_t threads, const std::vector<std::string>& registered)
    {
        // These paths go in before the text, so they take the lower ids and the text's own id
        // follows them. This is how a case makes a section path collide with a file that is
        // already known.
        for (const std::string& path : registered) {
            sm.AddSource(path);
        }
        const unsigned int id = sm.AddSource("test.qvo", text);
        ok = Quorvel::TokenizeText(text, sm, id, threads, list, error);
    }
};

// The lines that begin with `#file`, found in two shares split anywhere, are those found in one.
TEST(ReaderSections, SectionLinesFoundInSharesAreTheLinesFoundAtOnce)
{
    const std::string text = "#file \"a\"\n\n  #file \"b\"\r\n#filex\n\t#file\n x #file \"c\"\n#file";
    std::size_t newlines = 0;
    const std::vector<Quorvel::SectionCut> whole = Quorvel::Lexer::SectionCuts(text, 0, text.size(), newlines);
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(newlines, 6u);
    const auto fields = [](const Quorvel::SectionCut& c) { return std::make_tuple(c.lineStart, c.hash, c.line); };
    EXPECT_EQ(fields(whole[1]), std::make_tuple(std::size_t{11}, std::size_t{13}, 3));
    // Tries each offset, both ends included, so a share may be empty and a split may fall inside
    // the blanks or the word `#file` itself. A line cut in two must still be found exactly once.
    for (std::size_t split = 0; split <= text.size(); ++split) {
        SCOPED_TRACE(split);
        std::size_t firstLines = 0;
        std::size_t secondLines = 0;
        std::vector<Quorvel::SectionCut> cuts = Quorvel::Lexer::SectionCuts(text, 0, split, firstLines);
        for (Quorvel::SectionCut cut : Quorvel::Lexer::SectionCuts(text, split, text.size(), secondLines)) {
            cut.line += static_cast<int>(firstLines);
            cuts.push_back(cut);
        }
        EXPECT_EQ(firstLines + secondLines, newlines);
        ASSERT_EQ(cuts.size(), whole.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(fields(cuts[i]), fields(whole[i]));
        }
    }
}

// `text` with every line break before a directive written `lineBreak`.
std::string BreaksBeforeDirectives(std::string text, const std::string& lineBreak)
{
    // The search resumes after the inserted break and the `#`. A replacement ending in a line
    // break would otherwise match again at the same place and never finish.
    for (std::size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + lineBreak.size() + 1)) {
        text.replace(at, 1, lineBreak);
    }
    return text;
}

// Compares the lexer on four threads with one thread, then the packages parsed from the same
// texts. On success the whole token lists must agree; on failure the message, the place and the
// files registered so far.
TEST(ReaderSections, LexedApartTheyGiveTheListLexedInTurn)
{
    struct Case {
        const char* what;
        std::string text;
        // Known to fail in turn; the others only have to agree.
        bool fails = false;
        // Files registered before the text.
        std::vector<std::string> registered = {};
    };
    const std::string header = "public package p\n";
    // Many cases carry state across a section boundary: an open block comment, an unclosed `<` or
    // `(`, or a path already taken. A section lexed by itself cannot know that state, so the
    // threaded lexer has to detect the dependence and still end up with the list or error of the
    // lexer that runs in turn.
    const std::vector<Case> cases = {
        {"twelve sections", Sections(12)},
        {"blanks and carriage returns before the directives", BreaksBeforeDirectives(Sections(6), "\r\n \t\f")},
        {"the text begins with a section",
         "#file \"a.qv\"\npublic func f(): Unit {}\n#file \"b.qv\"\nfunc g(): Unit {}\n"},
        {"no section", header + "public func f(): Unit {}\n"},
        {"a section line inside a block comment",
         Sections(5, {{2, "/* nested /* once */\n#file \"c.qv\"\n*/ public func c(): Unit {}\n"}})},
        {"a directive after a comment on its line",
         Sections(5, {{1, "public func a(): Unit {}\n/* c */ #file \"late.qv\"\npublic func l(): Unit {}\n"}})},
        {"a directive after a comment, before the first section line",
         header + "/* c */ #file \"early.qv\"\npublic func e(): Unit {}\n" + Sections(3).substr(header.size())},
        {"a directive ending a block comment's line",
         Sections(4, {{1, "public func a(): Unit {} /*\n*/ #file \"late.qv\"\npublic func l(): Unit {}\n"}})},
        {"a '<' left open before a '>' of the next section",
         Sections(4, {{1, "public let x: Bool = a < b\n"}, {2, "public let y: Bool = c > d\n"}})},
        {"a '(' left open before a ')' two sections on",
         Sections(5, {{1, "public func f(a: Int64,\n"}, {3, "b: Int64) {}\n"}}), true},
        {"unclosed '<' dropped by a ']' of the next section",
         Sections(4, {{1, "public let v = [1, a < b\n"}, {2, "< c ]\n"}}), true},
        {"lex errors in two sections: the first one is reported",
         Sections(9, {{3, "public let s = \"open\n"}, {7, "public let z = 1 $ 2\n"}}), true},
        {"a path taken before a later lex error",
         Sections(9, {{2, "func a(): Unit {}\n#file \"src/s1.qv\"\nfunc b(): Unit {}\n"}, {6, "$\n"}}), true},
        {"a taken path before a lex error in its own section",
         Sections(4, {{2, "func a(): Unit {}\n#file \"src/s0.qv\"\nfunc b(): Unit { $ }\n"}}), true},
        {"a path registered before the text", Sections(4), true, {"first.qvo", "src/s2.qv"}},
        {"'#filex' is no section", Sections(4, {{2, "#filex \"x.qv\"\n"}}), true},
        {"a directive without its path in quotes", Sections(4, {{1, "#file src/x.qv\n"}}), true},
        {"an empty path", Sections(4, {{1, "#file \"\"\n"}}), true},
        {"text after the directive", Sections(4, {{1, "#file \"x.qv\" y\n"}}), true},
        {"a block comment running to the end", Sections(6, {{2, "/* open\n"}}), true},
        {"a directive not beginning its line", Sections(4, {{1, "func a(): Unit {} #file \"x.qv\"\n"}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Lexed inTurn(c.text, 1, c.registered);
        const Lexed apart(c.text, 4, c.registered);
        // A failing case may fail in the lexer or only in the parser, so either one satisfies the
        // check. `Read` does not register the case's files beforehand, which means the case with
        // registered paths has to fail in the lexer.
        if (c.fails) {
            EXPECT_FALSE(inTurn.ok && Read(c.text, InTurn()).parsed.pkg);
        }
        ASSERT_EQ(apart.ok, inTurn.ok);
        EXPECT_EQ(Files(apart.sm), Files(inTurn.sm));
        // After an error the token lists are left uncompared; only the error and the source table
        // are held to agree.
        if (!inTurn.ok) {
            EXPECT_EQ(apart.error.message, inTurn.error.message);
            EXPECT_EQ(apart.error.phys, inTurn.error.phys);
            continue;
        }
        ExpectSameTokens(apart.list, inTurn.list);
        // And the packages read from them.
        Read readInTurn(c.text, InTurn());
        Read readApart(c.text, Apart());
        EXPECT_EQ(readApart.dump, readInTurn.dump);
        EXPECT_EQ(readApart.parsed.diag.GetErrors(), readInTurn.parsed.diag.GetErrors());
    }
}

} // namespace
