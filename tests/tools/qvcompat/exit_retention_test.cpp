// Objects released at the end of a run: destroyed at once in-process, kept until exit once the
// program turned retention on. One test process per test (ctest), so turning it on stays local.
#include <gtest/gtest.h>

#include "tests/support/stream_capture.h"
#include "tests/support/temp_dir.h"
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

    QvTest::TempDir dir;
    QvComplienceChecker checker;
    checker.oldPath = dir.Write("old.qvo", "package p\npublic class A { public func f(): Unit {} }\n");
    checker.newPath = dir.Write("new.qvo", "package p\npublic class A {}\n");
    checker.api = true;
    checker.abi = true;
    int status = -1;
    EXPECT_NE(QvTest::CaptureOutput([&] { status = checker.Run(); }).out, "");
    EXPECT_EQ(status, 0);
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
