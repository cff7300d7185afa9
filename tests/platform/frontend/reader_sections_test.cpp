// The `#file` sections of a text read on several threads give what reading them in turn gives:
// the same tree in the same address order, the same first error, whatever the arena set aside.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "address_order.h"
#include "quorvel/ast/dump.h"
#include "reader_fixture.h"

namespace {

// One section's declarations, their names ending in `k`.
std::string SectionBody(int k)
{
    const std::string n = std::to_string(k);
    return "public func fn" + n + "<T>(a: T, b: Int64): Int64 where T <: Bound { 0 }\n" + "public open class Cn" + n +
        "<T> <: BaseA where T <: Bound {\n" + "    public init(x: Int64) {}\n" +
        "    public func m(x: Int64): Int64 { x + 1 }\n" + "    public prop p: Int64 { get() { 0 } }\n" +
        "    public var v: Int64 = 0\n}\n" + "@Deprecated\npublic struct Sn" + n + " {\n" + "    public Sn" + n +
        "(public let x: Int64) {}\n" + "    public mut func bump(): Unit {}\n}\n" + "public enum En" + n +
        " {\n    | An" + n + "\n    | Bn" + n + "(Int64)\n}\n" + "public type Tn" + n + " = Int64\n" + "extend Sn" + n +
        " {\n    public func ext(): Int64 { 0 }\n}\n";
}

std::string Sections(int count, const std::vector<std::pair<int, std::string>>& replaced = {})
{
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

Quorvel::ParseOptions Apart(std::size_t bytesPerToken = Quorvel::ParseOptions{}.sectionBytesPerToken)
{
    Quorvel::ParseOptions options;
    options.sectionsApartFrom = 0;
    options.sectionThreads = 4;
    options.sectionBytesPerToken = bytesPerToken;
    return options;
}

Quorvel::ParseOptions InTurn()
{
    Quorvel::ParseOptions options;
    options.sectionThreads = 1;
    return options;
}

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
        Read apart(c.text, c.options, c.arenaCapacity);
        ASSERT_TRUE(inTurn.parsed.pkg);
        ASSERT_TRUE(apart.parsed.pkg);
        EXPECT_EQ(apart.dump, inTurn.dump);
        EXPECT_EQ(apart.parsed.pkg->files.size(), inTurn.parsed.pkg->files.size());
        QvTest::ExpectAddressesInSourceOrder(*apart.parsed.pkg);
    }
}

TEST(ReaderSections, ReadApartTheyFailAsReadInTurn)
{
    struct Case {
        const char* what;
        std::string text;
        // Known to fail in turn; the others only have to agree.
        bool fails;
    };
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
        if (c.fails) {
            EXPECT_FALSE(inTurn.parsed.pkg);
            EXPECT_EQ(inTurn.parsed.diag.GetErrorCount(), 1u);
        }
        EXPECT_EQ(apart.parsed.diag.GetErrors(), inTurn.parsed.diag.GetErrors());
        EXPECT_EQ(apart.dump, inTurn.dump);
        EXPECT_EQ(static_cast<bool>(apart.parsed.pkg), static_cast<bool>(inTurn.parsed.pkg));
    }
}

} // namespace
