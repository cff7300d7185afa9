// Loading the old and the new package side by side, each side's diff preparation on its load's
// thread, gives what loading them one after the other and then diffing gives: the same reports on
// every end-to-end fixture, and the same errors in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/qvcompat/e2e_fixtures.h"
#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/load/pair_load.h"

namespace {

namespace fs = std::filesystem;

struct Loaded {
    PackageLoader oldLoader;
    PackageLoader newLoader;
    PreparedSides sides;
    bool prepared;
    PairLoadResult result;
    std::string errors;

    // With `prepare`, each side's diff preparation runs after its load, as the program runs it.
    Loaded(const std::string& oldPath, const std::string& newPath, const std::string& modulesDir, bool concurrent,
           bool prepare = false)
        : prepared(prepare)
    {
        oldLoader.Init(oldPath, modulesDir, {}, {});
        newLoader.Init(newPath, modulesDir, {}, {});
        testing::internal::CaptureStderr();
        result = LoadPair(oldLoader, newLoader, concurrent,
                          prepare ? PrepareAfterLoad(oldLoader, newLoader, sides) : AfterLoad{});
        errors = testing::internal::GetCapturedStderr();
    }
    ~Loaded()
    {
        newLoader.Release();
        oldLoader.Release();
    }

    // The report of the whole registry in the three modes, one after the other (the prepared
    // sides serve the first).
    std::string Reports()
    {
        std::string all;
        for (const auto& [api, abi] : MODES) {
            all += Report(api, abi) + "----\n";
        }
        return all;
    }
    std::string Report(bool api, bool abi)
    {
        std::ostringstream report;
        CompareLoaded(oldLoader, newLoader, api, abi, report, prepared ? &sides : nullptr);
        return report.str();
    }

    static constexpr std::pair<bool, bool> MODES[] = {{true, true}, {true, false}, {false, true}};
};

using QvTest::ComparedFixtures;

const std::string& ModulesDir()
{
    static const std::string dir = QvTest::FixtureModulesDir();
    return dir;
}

TEST(PairLoadTest, SideBySideGivesTheReportsOfLoadsInTurnOnEveryFixture)
{
    bool comparedAny = false;
    for (const fs::path& dir : ComparedFixtures()) {
        SCOPED_TRACE(dir.filename().string());
        const std::string oldPath = (dir / "old.qvo").string();
        const std::string newPath = (dir / "new.qvo").string();
        Loaded inTurn(oldPath, newPath, ModulesDir(), false);
        Loaded sideBySide(oldPath, newPath, ModulesDir(), true);
        EXPECT_EQ(sideBySide.result, inTurn.result);
        EXPECT_EQ(sideBySide.errors, inTurn.errors);
        if (inTurn.result == PairLoadResult::LOADED && sideBySide.result == PairLoadResult::LOADED) {
            EXPECT_EQ(sideBySide.Reports(), inTurn.Reports());
            comparedAny = true;
        }
    }
    EXPECT_TRUE(comparedAny);
}

// Each mode on fresh loads: the diff from sides prepared on the load threads (and in turn, as on
// one core) gives the report of Diff::Build after both loads.
TEST(PairLoadTest, SidesPreparedAfterEachLoadGiveTheReportOfOneBuildOnEveryFixture)
{
    bool comparedAny = false;
    for (const fs::path& dir : ComparedFixtures()) {
        SCOPED_TRACE(dir.filename().string());
        const std::string oldPath = (dir / "old.qvo").string();
        const std::string newPath = (dir / "new.qvo").string();
        for (const auto& [api, abi] : Loaded::MODES) {
            SCOPED_TRACE(std::string(api ? "api " : "") + (abi ? "abi" : ""));
            Loaded plain(oldPath, newPath, ModulesDir(), false);
            for (bool concurrent : {true, false}) {
                Loaded prepared(oldPath, newPath, ModulesDir(), concurrent, true);
                EXPECT_EQ(prepared.result, plain.result);
                EXPECT_EQ(prepared.errors, plain.errors);
                if (plain.result == PairLoadResult::LOADED && prepared.result == PairLoadResult::LOADED) {
                    EXPECT_TRUE(prepared.sides.oldSide && prepared.sides.newSide);
                    EXPECT_EQ(prepared.Report(api, abi), plain.Report(api, abi));
                    comparedAny = true;
                }
            }
        }
    }
    EXPECT_TRUE(comparedAny);
}

TEST(PairLoadTest, ErrorsComeInTheOrderOfLoadsInTurn)
{
    QvTest::TempDir dir;
    const std::string good = dir.Write("good.qvo", "package p\npublic func f(): Unit {}\n");
    const std::string badOld = dir.Write("bad_old.qvo", "package p\npublic func f(: Unit {}\n");
    const std::string badNew = dir.Write("bad_new.qvo", "package p\npublic class {}\n");
    const std::string missing = (dir.path / "missing.qvo").string();
    struct Case {
        const char* what;
        std::string oldPath;
        std::string newPath;
        PairLoadResult result;
    };
    const std::vector<Case> cases = {
        {"both load", good, good, PairLoadResult::LOADED},
        {"the new one fails", good, badNew, PairLoadResult::NEW_FAILED},
        {"the new one is missing", good, missing, PairLoadResult::NEW_FAILED},
        // The new load's errors are not written: the comparison stops at the old one.
        {"both fail", badOld, badNew, PairLoadResult::OLD_FAILED},
        {"the old one is missing", missing, badNew, PairLoadResult::OLD_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded inTurn(c.oldPath, c.newPath, "", false);
        Loaded sideBySide(c.oldPath, c.newPath, "", true);
        EXPECT_EQ(inTurn.result, c.result);
        EXPECT_EQ(sideBySide.result, c.result);
        EXPECT_EQ(sideBySide.errors, inTurn.errors);
        EXPECT_EQ(inTurn.errors.find(c.oldPath) != std::string::npos, c.result == PairLoadResult::OLD_FAILED);
        EXPECT_EQ(inTurn.errors.find(c.newPath) != std::string::npos, c.result == PairLoadResult::NEW_FAILED);
    }
}

// The work after a load runs only when that load succeeded, on the thread that loaded (the new
// side's on the second thread when side by side); an exception it throws is one of its load.
TEST(PairLoadTest, WorkAfterALoadFollowsItsLoad)
{
    QvTest::TempDir dir;
    const std::string good = dir.Write("good.qvo", "package p\npublic func f(): Unit {}\n");
    const std::string bad = dir.Write("bad.qvo", "package p\npublic func f(: Unit {}\n");
    struct Case {
        const char* what;
        std::string oldPath;
        std::string newPath;
        bool oldThrows;
        bool newThrows;
        PairLoadResult result; // when nothing throws
        const char* ran;       // the work that ran: "o" old, "n" new
        const char* thrown;    // the exception LoadPair passes on, or ""
    };
    const std::vector<Case> cases = {
        {"both load", good, good, false, false, PairLoadResult::LOADED, "on", ""},
        {"the old one fails", bad, good, false, false, PairLoadResult::OLD_FAILED, "n", ""},
        {"the new one fails", good, bad, false, false, PairLoadResult::NEW_FAILED, "o", ""},
        {"the old work throws", good, good, true, false, PairLoadResult::LOADED, "on", "old"},
        {"the new work throws", good, good, false, true, PairLoadResult::LOADED, "on", "new"},
        {"both throw: the old one's first", good, good, true, true, PairLoadResult::LOADED, "on", "old"},
    };
    for (const Case& c : cases) {
        for (bool concurrent : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (concurrent ? ", side by side" : ", in turn"));
            PackageLoader oldLoader;
            PackageLoader newLoader;
            oldLoader.Init(c.oldPath, "", {}, {});
            newLoader.Init(c.newPath, "", {}, {});
            std::mutex lock;
            std::string ran;
            std::thread::id oldThread;
            AfterLoad after;
            after.oldSide = [&] {
                std::lock_guard<std::mutex> guard(lock);
                ran += 'o';
                oldThread = std::this_thread::get_id();
                if (c.oldThrows) {
                    throw std::runtime_error("old");
                }
            };
            after.newSide = [&] {
                std::lock_guard<std::mutex> guard(lock);
                ran += 'n';
                if (c.newThrows) {
                    throw std::runtime_error("new");
                }
            };
            std::string thrown;
            PairLoadResult result = PairLoadResult::LOADED;
            testing::internal::CaptureStderr();
            try {
                result = LoadPair(oldLoader, newLoader, concurrent, after);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            testing::internal::GetCapturedStderr();
            std::sort(ran.begin(), ran.end());
            std::string expectedRan = c.ran;
            // In turn, a failed old load ends the pair before the new one loads.
            if (!concurrent && c.result == PairLoadResult::OLD_FAILED) {
                expectedRan = "";
            }
            // In turn, an exception of the old work ends the pair too.
            if (!concurrent && c.oldThrows) {
                expectedRan = "o";
            }
            std::sort(expectedRan.begin(), expectedRan.end());
            EXPECT_EQ(ran, expectedRan);
            EXPECT_EQ(thrown, c.thrown);
            if (thrown.empty()) {
                EXPECT_EQ(result, c.result);
            }
            if (c.result != PairLoadResult::OLD_FAILED) {
                EXPECT_EQ(oldThread, std::this_thread::get_id());
            }
            newLoader.Release();
            oldLoader.Release();
        }
    }
}

} // namespace
