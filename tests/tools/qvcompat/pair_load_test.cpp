// Loading the old and the new package side by side gives what loading them one after the other
// gives: the same reports on every end-to-end fixture, and the same errors in the same order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/load/pair_load.h"

namespace {

namespace fs = std::filesystem;

struct Loaded {
    PackageLoader oldLoader;
    PackageLoader newLoader;
    PairLoadResult result;
    std::string errors;

    Loaded(const std::string& oldPath, const std::string& newPath, const std::string& modulesDir, bool concurrent)
    {
        oldLoader.Init(oldPath, modulesDir, {}, {});
        newLoader.Init(newPath, modulesDir, {}, {});
        testing::internal::CaptureStderr();
        result = LoadPair(oldLoader, newLoader, concurrent);
        errors = testing::internal::GetCapturedStderr();
    }
    ~Loaded()
    {
        newLoader.Release();
        oldLoader.Release();
    }

    // The report of the whole registry in the three modes, one after the other.
    std::string Reports()
    {
        std::string all;
        for (const auto& [api, abi] : {std::pair{true, true}, {true, false}, {false, true}}) {
            std::ostringstream report;
            CompareLoaded(oldLoader, newLoader, api, abi, report);
            all += report.str() + "----\n";
        }
        return all;
    }
};

TEST(PairLoadTest, SideBySideGivesTheReportsOfLoadsInTurnOnEveryFixture)
{
    const fs::path e2e(QVCOMPAT_E2E_DIR);
    const std::string modulesDir = (e2e / "home" / "modules").string();
    bool comparedAny = false;
    for (const auto& entry : fs::directory_iterator(e2e / "cases")) {
        const fs::path& dir = entry.path();
        if (!fs::exists(dir / "old.qvo") || !fs::exists(dir / "new.qvo") || fs::exists(dir / "args")) {
            continue;
        }
        SCOPED_TRACE(dir.filename().string());
        const std::string oldPath = (dir / "old.qvo").string();
        const std::string newPath = (dir / "new.qvo").string();
        Loaded inTurn(oldPath, newPath, modulesDir, false);
        Loaded sideBySide(oldPath, newPath, modulesDir, true);
        EXPECT_EQ(sideBySide.result, inTurn.result);
        EXPECT_EQ(sideBySide.errors, inTurn.errors);
        if (inTurn.result == PairLoadResult::LOADED && sideBySide.result == PairLoadResult::LOADED) {
            EXPECT_EQ(sideBySide.Reports(), inTurn.Reports());
            comparedAny = true;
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

} // namespace
