// Objects released at the end of a run: destroyed at once in-process, kept until exit once the
// program turned retention on. One test process per test (ctest), so turning it on stays local.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/qvcompat/temp_dir.h"
#include "tools/qvcompat/exit_retention.h"
#include "tools/qvcompat/qv_complience_checker.h"

namespace {

struct Counted {
    explicit Counted(int& destroyed) : destroyed(destroyed) {}
    ~Counted() { ++destroyed; }
    int& destroyed;
};

TEST(ExitRetentionTest, InProcessRunsReleaseEverythingAtOnce)
{
    ASSERT_FALSE(RetainsReleasedObjectsUntilExit());
    int destroyed = 0;
    ReleaseOrRetain(std::make_unique<Counted>(destroyed));
    EXPECT_EQ(destroyed, 1);
    ReleaseOrRetain(std::unique_ptr<Counted>());

    QvCompatTest::TempDir dir;
    std::ofstream(dir.path / "old.qvo") << "package p\npublic class A { public func f(): Unit {} }\n";
    std::ofstream(dir.path / "new.qvo") << "package p\npublic class A {}\n";
    QvComplienceChecker checker;
    checker.oldPath = (dir.path / "old.qvo").string();
    checker.newPath = (dir.path / "new.qvo").string();
    checker.api = true;
    checker.abi = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(checker.Run(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(RetainedObjectCount(), 0u);
}

TEST(ExitRetentionTest, OnceTurnedOnReleasedObjectsLiveUntilExit)
{
    RetainReleasedObjectsUntilExit();
    EXPECT_TRUE(RetainsReleasedObjectsUntilExit());
    int destroyed = 0;
    ReleaseOrRetain(std::make_unique<Counted>(destroyed));
    ReleaseOrRetain(std::make_unique<Counted>(destroyed));
    ReleaseOrRetain(std::unique_ptr<Counted>());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(RetainedObjectCount(), 2u) << "an empty pointer keeps nothing";
}

} // namespace
