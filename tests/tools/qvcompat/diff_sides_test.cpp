// The diff built from sides prepared at the same time on two threads, with the pairs compared in
// ranges on several threads, and the rules run on several threads, give what one thread doing
// everything in turn gives: the same sets, the same marks on the trees and the same report in
// every mode, on every end-to-end fixture and on generated packages of a few thousand
// declarations.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "quorvel/ast/decl.h"
#include "quorvel/ast/node.h"
#include "quorvel/basic/null_pointer_exception.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qvcompat/e2e_fixtures.h"
#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"

namespace {

struct LoadedFixture {
    PackageLoader oldLoader;
    PackageLoader newLoader;
    bool loaded;

    explicit LoadedFixture(const std::filesystem::path& dir)
        : LoadedFixture((dir / "old.qvo").string(), (dir / "new.qvo").string())
    {
    }
    LoadedFixture(const std::string& oldPath, const std::string& newPath)
    {
        oldLoader.Init(oldPath, QvTest::FixtureModulesDir(), {}, {});
        newLoader.Init(newPath, QvTest::FixtureModulesDir(), {}, {});
        testing::internal::CaptureStderr();
        loaded = oldLoader.Load() && newLoader.Load();
        testing::internal::GetCapturedStderr();
    }
    ~LoadedFixture()
    {
        newLoader.Release();
        oldLoader.Release();
    }

    Diff MakeDiff()
    {
        return Diff(oldLoader.GetPackage(), newLoader.GetPackage(), oldLoader.GetTypeManager(),
                    newLoader.GetTypeManager(), oldLoader.GetPackage()->tag);
    }
    // Per declaration of both trees, in tree order: the key text, identification text and hash.
    std::string Marks()
    {
        std::string marks;
        Quorvel::AST::ChildVisitor visit = [&marks, &visit](const char*, int, Quorvel::AST::Node& node) {
            if (const auto* decl = dynamic_cast<const Quorvel::AST::Decl*>(&node)) {
                marks += decl->mangledName + " " + decl->exportId + " " + std::to_string(decl->hash) + "\n";
            }
            node.ForEachChild(visit);
        };
        for (auto* loader : {&oldLoader, &newLoader}) {
            for (const auto& file : loader->GetPackage()->files) {
                for (const auto& decl : file->decls) {
                    visit("decl", 0, *decl);
                }
            }
        }
        return marks;
    }
    // The diff's sets and the registry's report, the rules run on `ruleThreads` threads.
    std::string Describe(Diff& diff, bool api, bool abi, unsigned ruleThreads)
    {
        Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), api, abi);
        std::vector<Checker> registry = CreateCheckers();
        Logger logger(api, abi);
        const bool result = RunCheckers(registry, dsl, diff, logger, ruleThreads);
        std::ostringstream report;
        logger.Write(
            report,
            ReportSides{oldLoader.GetPackage()->tag, oldLoader.GetSourceManager(), newLoader.GetSourceManager()});
        return diff.ToString() + "----\n" + report.str() + (result ? "passed" : "failed");
    }
};

TEST(DiffSidesTest, SidesPreparedOnTwoThreadsAndPairsInRangesGiveTheOneThreadDiffOnEveryFixture)
{
    bool comparedAny = false;
    for (const auto& dir : QvTest::ComparedFixtures()) {
        SCOPED_TRACE(dir.filename().string());
        for (const auto& [api, abi] : {std::pair{true, true}, {true, false}, {false, true}}) {
            SCOPED_TRACE(std::string(api ? "api " : "") + (abi ? "abi" : ""));
            LoadedFixture inTurn(dir);
            LoadedFixture split(dir);
            ASSERT_EQ(split.loaded, inTurn.loaded);
            if (!inTurn.loaded) {
                continue;
            }
            Diff one = inTurn.MakeDiff();
            one.concurrentMembersFrom = std::numeric_limits<std::size_t>::max();
            one.Build();

            std::optional<DiffSide> oldSide;
            std::thread oldThread([&] {
                oldSide = DiffSide::PrepareOld(split.oldLoader.GetPackage(), split.oldLoader.GetPackage()->tag);
            });
            DiffSide newSide = DiffSide::PrepareNew(split.newLoader.GetPackage());
            oldThread.join();
            Diff two = split.MakeDiff();
            two.concurrentMembersFrom = 0;
            two.pairThreads = 4;
            two.Build(std::move(*oldSide), std::move(newSide));

            EXPECT_EQ(split.Marks(), inTurn.Marks());
            EXPECT_EQ(split.Describe(two, api, abi, 4), inTurn.Describe(one, api, abi, 1));
            comparedAny = true;
        }
    }
    EXPECT_TRUE(comparedAny);
}

// A package of `count` groups of declarations whose const and @Frozen members refer to later
// members, inherited members and top-level functions; the new version renames, drops and changes
// some. With `extendRefs`, classes refer to a member of an extend of their base placed last: the
// body hash of an early pair empties a text that a late pair's key reads.
std::string GeneratedPackage(int count, bool newVersion, bool extendRefs)
{
    std::string text = "public package gen\npublic open class Base {\n    public func h(): Int64 { 1 }\n}\n";
    auto n = [](int i) { return std::to_string(i); };
    for (int i = 0; i < count; ++i) {
        const std::string id = n(i);
        const bool renamed = newVersion && i % 11 == 5;
        const bool changed = newVersion && i % 7 == 3;
        const std::string name = renamed ? id + "r" : id;
        text += "public func top" + name + "(): Int64 { " + id + " }\n";
        text += "public open class C" + name + " <: Base {\n";
        text += "    @Frozen public func f(): Int64 { g() + h() + top" + name + "()" + (changed ? " + 1" : "") +
            (extendRefs ? " + eb()" : "") + " }\n";
        if (!(newVersion && i % 5 == 1)) {
            text += "    public func g(): Int64 { " + id + " }\n";
        } else {
            text += "    public func g(x: Int64): Int64 { x }\n";
        }
        text += "    public var v: Int64 = " + std::string(changed ? "1" : "0") + "\n}\n";
        text += "public struct S" + name + " {\n    public let x: Int64\n    public init(x: Int64) { this.x = x }\n";
        text += "    @Frozen public func get(): Int64 { x + k() }\n    public func k(): Int64 { 0 }\n}\n";
        text += "public enum E" + name + " {\n    | A" + id + "\n    | B" + id + "(Int64)\n";
        text += "    @Frozen public func f(): Int64 { 0 }\n}\n";
        text += "public interface I" + name + " {\n    func g(): Int64\n" +
            (changed ? "    func added(): Unit\n" : "") + "}\n";
        text += "extend C" + name + " {\n    public func e(): Int64 { 1 }\n";
        text += "    @Frozen public func ef(): Int64 { e() + g() }\n}\n";
    }
    if (extendRefs) {
        text += "extend Base {\n    public func eb(): Int64 { 2 }\n}\n";
    }
    return text;
}

TEST(DiffSidesTest, PairsInRangesGiveTheOneThreadDiffOnGeneratedPackages)
{
    QvTest::TempDir dir;
    for (bool extendRefs : {false, true}) {
        SCOPED_TRACE(extendRefs ? "extend members referred to across ranges" : "references within ranges");
        const std::string oldPath = dir.Write("old.qvo", GeneratedPackage(500, false, extendRefs));
        const std::string newPath = dir.Write("new.qvo", GeneratedPackage(500, true, extendRefs));
        for (unsigned threads : {3U, 8U}) {
            for (const auto& [api, abi] : {std::pair{true, true}, {true, false}, {false, true}}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, " + (api ? "api " : "") + (abi ? "abi" : ""));
                LoadedFixture inTurn(oldPath, newPath);
                LoadedFixture split(oldPath, newPath);
                ASSERT_TRUE(inTurn.loaded);
                ASSERT_TRUE(split.loaded);
                Diff one = inTurn.MakeDiff();
                one.concurrentMembersFrom = std::numeric_limits<std::size_t>::max();
                one.Build();
                Diff ranges = split.MakeDiff();
                ranges.concurrentMembersFrom = 0;
                ranges.pairThreads = threads;
                ranges.Build();
                EXPECT_EQ(ranges.pairRun.threads, threads);
                EXPECT_GT(ranges.pairRun.ranges, threads);
                // Only a text emptied across ranges, read by a key with another result, undoes them.
                EXPECT_EQ(ranges.pairRun.undone, extendRefs);
                EXPECT_EQ(split.Marks(), inTurn.Marks());
                EXPECT_EQ(split.Describe(ranges, api, abi, threads), inTurn.Describe(one, api, abi, 1));
            }
        }
    }
}

// A member list holding a null entry (a damaged tree) raises the null-pointer exception of the
// one-thread build in every way of building, on either side: no hang, no lost exception.
TEST(DiffSidesTest, ANullMemberRaisesTheExceptionInEveryWayOfBuilding)
{
    QvTest::TempDir dir;
    std::string text = "package p\n";
    for (int i = 0; i < 40; ++i) {
        text += "interface I" + std::to_string(i) + " {\n    func f(): Unit\n}\n";
    }
    const std::string path = dir.Write("p.qvo", text);
    // The interface of the pair in the middle gets a null member.
    auto damage = [](PackageLoader& loader) {
        auto& decls = loader.GetPackage()->files.front()->decls;
        auto* interface = dynamic_cast<Quorvel::AST::InterfaceDecl*>(decls[decls.size() / 2].get());
        ASSERT_NE(interface, nullptr);
        interface->body->decls.emplace_back();
    };
    for (bool oldSide : {true, false}) {
        SCOPED_TRACE(oldSide ? "old side" : "new side");
        {
            LoadedFixture pair(path, path);
            ASSERT_TRUE(pair.loaded);
            damage(oldSide ? pair.oldLoader : pair.newLoader);
            Diff one = pair.MakeDiff();
            one.concurrentMembersFrom = std::numeric_limits<std::size_t>::max();
            EXPECT_THROW(one.Build(), Quorvel::NullPointerException);
        }
        {
            // Damaged after the preparation: the pairs meet it, in the middle range.
            LoadedFixture pair(path, path);
            ASSERT_TRUE(pair.loaded);
            DiffSide prepOld = DiffSide::PrepareOld(pair.oldLoader.GetPackage(), pair.oldLoader.GetPackage()->tag);
            DiffSide prepNew = DiffSide::PrepareNew(pair.newLoader.GetPackage());
            damage(oldSide ? pair.oldLoader : pair.newLoader);
            Diff two = pair.MakeDiff();
            two.concurrentMembersFrom = 0;
            two.pairThreads = 4;
            EXPECT_THROW(two.Build(std::move(prepOld), std::move(prepNew)), Quorvel::NullPointerException);
        }
    }
}

} // namespace
