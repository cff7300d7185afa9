// The diff built from sides prepared at the same time on two threads, with the old side's
// members collected on a second thread, is the diff of one thread doing everything in turn: the
// same sets and the same report in every mode, on every end-to-end fixture.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "quorvel/ast/decl.h"
#include "quorvel/basic/null_pointer_exception.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qvcompat/e2e_fixtures.h"
#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/diff/diff.h"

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
    // The diff's sets and the registry's report.
    std::string Describe(Diff& diff, bool api, bool abi)
    {
        std::ostringstream report;
        ReportDiff(diff, oldLoader, newLoader, api, abi, report);
        return diff.ToString() + "----\n" + report.str();
    }
};

TEST(DiffSidesTest, SidesPreparedOnTwoThreadsAndMembersOnTwoGiveTheOneThreadDiffOnEveryFixture)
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
            two.Build(std::move(*oldSide), std::move(newSide));

            EXPECT_EQ(split.Describe(two, api, abi), inTurn.Describe(one, api, abi));
            comparedAny = true;
        }
    }
    EXPECT_TRUE(comparedAny);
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
            // Damaged after the preparation: the members of the pairs meet it, on the second
            // thread for the old side.
            LoadedFixture pair(path, path);
            ASSERT_TRUE(pair.loaded);
            DiffSide prepOld = DiffSide::PrepareOld(pair.oldLoader.GetPackage(), pair.oldLoader.GetPackage()->tag);
            DiffSide prepNew = DiffSide::PrepareNew(pair.newLoader.GetPackage());
            damage(oldSide ? pair.oldLoader : pair.newLoader);
            Diff two = pair.MakeDiff();
            two.concurrentMembersFrom = 0;
            EXPECT_THROW(two.Build(std::move(prepOld), std::move(prepNew)), Quorvel::NullPointerException);
        }
    }
}

} // namespace
