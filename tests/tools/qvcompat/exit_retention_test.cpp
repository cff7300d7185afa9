// Objects released at the end of a run: destroyed at once in-process, kept until exit once the
// program turned retention on. One test process per test (ctest), so turning it on stays local.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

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

TEST(ExitRetentionTest, RetainedMappedRangesGiveBackTheirWholePagesOnly)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Several of the pieces the threads share, and a range that starts and ends inside pages.
    const std::size_t large = (40u << 20) + 3 * page;
    const std::size_t small = 8 * page;
    void* mappedLarge = mmap(nullptr, large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* mappedSmall = mmap(nullptr, small, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mappedLarge, MAP_FAILED);
    ASSERT_NE(mappedSmall, MAP_FAILED);
    auto* a = static_cast<unsigned char*>(mappedLarge);
    auto* b = static_cast<unsigned char*>(mappedSmall);
    for (std::size_t i = 0; i < large; i += page / 2) {
        a[i] = 1;
    }
    std::memset(b, 2, small);
    RetainReleasedObjectsUntilExit();
    RetainMappedRange(a, large);
    RetainMappedRange(b + page / 2, 5 * page);
    RetainMappedRange(b, 0);

    const bool dropped = DropRetainedMappedRanges();
    const unsigned char gone = dropped ? 0 : 1;
    for (std::size_t i = 0; i < large; i += page / 2) {
        ASSERT_EQ(a[i], gone) << "at " << i;
    }
    // Of the small range, pages 1 to 4 lie wholly inside it; the pages at its ends are shared.
    for (std::size_t i = 0; i < small; ++i) {
        const bool inside = i >= page && i < 5 * page;
        ASSERT_EQ(b[i], dropped && inside ? 0 : 2) << "at " << i;
    }
    // Both stay mapped: a leak checker scans retained ranges at exit.
}

} // namespace
