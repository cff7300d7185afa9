// The analysis on several threads gives what it gives on one: the same analysed dump, the same
// diagnostics in the same order, the same result.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel/sema/sema.h"
#include "quorvel/sema/sema_dump.h"
#include "sema_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using QvTest::TempDir;

struct Analysed {
    bool ok = false;
    std::string dump;
    std::string errors;
};

// Loads the interface file with `threads` analysis threads, every package on them whatever its size.
Analysed Analyse(const std::string& qvo, std::size_t threads, const std::string& modulesDir = {})
{
    SemaTest::Loaded l;
    l.invocation.frontendOptions.analysisThreads = threads;
    l.invocation.frontendOptions.analysisThreadsFrom = 0;
    Analysed a;
    a.ok = l.Load(qvo, modulesDir);
    a.errors = l.Errors();
    if (a.ok) {
        std::ostringstream out;
        Quorvel::DumpSema(*l.package, *l.instance->GetTypeManager(), out);
        a.dump = out.str();
    }
    return a;
}

// The analysis in turn of the file, after comparing it with the analysis on a few thread counts.
Analysed ExpectSameEveryWay(const std::string& qvo, const std::string& modulesDir = {})
{
    const Analysed inTurn = Analyse(qvo, 1, modulesDir);
    for (std::size_t threads : {2, 3, 8}) {
        SCOPED_TRACE(qvo + " on " + std::to_string(threads) + " threads");
        const Analysed apart = Analyse(qvo, threads, modulesDir);
        EXPECT_EQ(apart.ok, inTurn.ok);
        EXPECT_EQ(apart.errors, inTurn.errors);
        EXPECT_TRUE(apart.dump == inTurn.dump) << "the analysed dumps differ";
    }
    return inTurn;
}

// A rich package of `count` groups of declarations of every kind, with globals typed by the
// expressions that name each other in both directions (a global is typed when the one it names
// comes before it).
std::string Rich(int count)
{
    std::string text = "public package p\npublic interface Bound {}\npublic open class BaseA {}\n";
    for (int k = 0; k < count; ++k) {
        const std::string n = std::to_string(k);
        const std::string prev = std::to_string(k == 0 ? 0 : k - 1);
        if (k % 50 == 0) {
            text += "#file \"src/s" + n + ".qv\"\n";
        }
        // The extend first: `This` in it names the class declared after it.
        text += "extend<T> Cn" + n + "<T> <: Bound {\n    public func me(): This { this }\n}\n";
        text += "public func fn" + n + "<T>(a: T, b: Int64): Int64 where T <: Bound { b + 1 }\n";
        text += "public open class Cn" + n + "<T> <: BaseA where T <: Bound {\n" + "    public init(x: Int64) {}\n" +
            "    public func m(x: Int64): (Int64, ?T) { (x, None) }\n" + "    public prop p: Int64 { get() { 0 } }\n" +
            "    public var v = m(1)\n}\n";
        text += "public struct Sn" + n + " {\n    public Sn" + n + "(public let x: Int64) {}\n" +
            "    public func get(by: Int64): Tn" + n + " { let y = x\n y }\n}\n";
        text += "public enum En" + n + " {\n    | An" + n + "\n    | Bn" + n + "(Int64)\n}\n";
        text += "public type Tn" + n + " = Int64\n";
        text += "public type Pn" + n + "<U> = (U, Tn" + n + ", Cn" + n + "<U>)\n";
        text += "public let up" + n + " = up" + (k == 0 ? std::string("0x") : prev) + "\n";
        text += "public let down" + n + " = down" + std::to_string(k + 1) + "\n";
        text += "public let made" + n + " = Sn" + n + "(1)\n";
        text += "public let f" + n + ": (Pn" + n + "<Bound>) -> Int64 = fn" + prev + "\n";
        text += "extend Sn" + n + " {\n    public func ext(): Int64 { x + Bn" + n + "(2).hashCode() }\n}\n";
    }
    text += "public let up0x = 1\npublic let down" + std::to_string(count) + " = 2\n";
    return text;
}

// A plain package: functions and classes without generics or extends.
std::string Plain(int count)
{
    std::string text = "public package q\n";
    for (int k = 0; k < count; ++k) {
        const std::string n = std::to_string(k);
        text += "public func g" + n + "(a: Int64): Int64 { a }\n";
        text += "public class K" + n + " {\n    public func h(): Unit {}\n    public let w: Int64 = 0\n}\n";
    }
    return text;
}

TEST(SemaThreads, GeneratedPackagesAnalyseTheSameOnThreads)
{
    TempDir dir;
    const Analysed rich = ExpectSameEveryWay(dir.Write("rich.qvo", Rich(600)));
    EXPECT_TRUE(rich.ok) << rich.errors;
    const Analysed plain = ExpectSameEveryWay(dir.Write("plain.qvo", Plain(2000)));
    EXPECT_TRUE(plain.ok) << plain.errors;
}

TEST(SemaThreads, FixturePackagesAnalyseTheSameOnThreads)
{
    namespace fs = std::filesystem;
    const fs::path e2e = fs::path(QV_E2E_FIXTURES);
    const std::string modules = (e2e / "home" / "modules").string();
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(e2e / "cases")) {
        for (const char* side : {"old.qvo", "new.qvo"}) {
            const fs::path qvo = entry.path() / side;
            if (fs::exists(qvo)) {
                ExpectSameEveryWay(qvo.string(), modules);
                ++seen;
            }
        }
    }
    EXPECT_NE(seen, 0U) << "no fixture packages under " << e2e;
}

// Errors in declarations spread over every range, each step's in its own package (a step that
// reports stops the analysis before the next); the same diagnostics in the same order.
TEST(SemaThreads, DiagnosticsOfSeveralDeclarationsComeInDeclarationOrder)
{
    struct Case {
        const char* what;
        std::string (*line)(const std::string& n);
    };
    const Case cases[] = {
        {"unknown types", [](const std::string& n) { return "public func e" + n + "(a: Nope" + n + "): Unit {}\n"; }},
        {"unknown packages", [](const std::string& n) { return "public let q" + n + ": nowhere" + n + ".T = 1\n"; }},
        {"type argument counts",
         [](const std::string& n) { return "public let w" + n + ": Array<Int64, Int64> = " + n + "\n"; }},
        {"unknown local types",
         [](const std::string& n) { return "public func l" + n + "(): Unit { let z: Nope" + n + " = 1 }\n"; }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "package a\n";
        for (int k = 0; k < 400; ++k) {
            const std::string n = std::to_string(k);
            text += "public func ok" + n + "(): Int64 { 0 }\n";
            if (k % 7 == 3) {
                text += c.line(n);
            }
        }
        const std::string qvo = dir.Write(std::string(c.what) + ".qvo", text);
        const Analysed inTurn = ExpectSameEveryWay(qvo);
        EXPECT_FALSE(inTurn.ok);
        EXPECT_FALSE(inTurn.errors.empty());
    }
}

TEST(SemaThreads, AnExtendBeforeItsClassGivesThisTheClassType)
{
    TempDir dir;
    const std::string qvo = dir.Write(
        "early.qvo", "package a\nextend<T> Box<T> {\n    public func me(): This { this }\n}\npublic class Box<T> {}\n");
    for (std::size_t threads : {1, 2}) {
        SemaTest::Loaded l;
        l.invocation.frontendOptions.analysisThreads = threads;
        l.invocation.frontendOptions.analysisThreadsFrom = 0;
        ASSERT_TRUE(l.Load(qvo)) << l.Errors();
        auto* me = dynamic_cast<Quorvel::AST::FuncDecl*>(l.Find("me"));
        auto* box = l.Find("Box");
        ASSERT_NE(me, nullptr);
        ASSERT_NE(box, nullptr);
        auto* fty = dynamic_cast<Quorvel::AST::FuncTy*>(me->ty.get());
        ASSERT_NE(fty, nullptr);
        EXPECT_EQ(fty->retTy, box->ty.get()) << Quorvel::AST::Ty::ToString(fty->retTy);
    }
}

TEST(SemaThreads, ThreadsByTheMachineAreAtLeastOne)
{
    EXPECT_GE(Quorvel::AnalysisThreads(0), 1U);
    EXPECT_EQ(Quorvel::AnalysisThreads(3), 3U);
}

} // namespace
