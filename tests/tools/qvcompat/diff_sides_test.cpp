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

#include "tests/tools/qvcompat/e2e_fixtures.h"
#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/diff/diff.h"

namespace {

struct LoadedFixture {
    PackageLoader oldLoader;
    PackageLoader newLoader;
    bool loaded;

    explicit LoadedFixture(const std::filesystem::path& dir)
    {
        oldLoader.Init((dir / "old.qvo").string(), QvTest::FixtureModulesDir(), {}, {});
        newLoader.Init((dir / "new.qvo").string(), QvTest::FixtureModulesDir(), {}, {});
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

} // namespace
