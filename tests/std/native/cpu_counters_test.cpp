// Performance counters: the attributes of every index, an index out of range, software events
// that count up, a hardware event that counts or reports its errno in one line, the close of
// the counter before, and reads without a counter (standard input untouched).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "std/native/cpu_counters.h"
#include "tests/support/stream_capture.h"

namespace {

using Quorvel::Native::g_fd;

int OpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr) {
        ++count;
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return count;
}

// Leaves the process without a counter, as at its start.
void DropCounter()
{
    if (g_fd >= 0) {
        close(g_fd);
        g_fd = -1;
    }
}

// Opens index; false (with the reason noted) where this machine offers no such counter: an
// emulator without the system call, a kernel that refuses, no hardware counters.
bool Opened(uint32_t index, int32_t* result)
{
    QvTest::Captured captured = QvTest::CaptureOutput([&] { *result = InitPerf(index); });
    if (*result == 0) {
        EXPECT_EQ(captured.err, "");
        return true;
    }
    EXPECT_EQ(captured.err, "error: Open perf event failed " + std::to_string(*result) + ".\n");
    EXPECT_EQ(g_fd, -1);
    EXPECT_EQ(ReadPerf(), -1);
    return false;
}

TEST(CpuCounters, AttributesOfEveryIndex)
{
    for (uint32_t index = 0; index < Quorvel::Native::kPerfCounters; ++index) {
        perf_event_attr attr = Quorvel::Native::PerfAttrOf(index);
        EXPECT_EQ(attr.type, index < 10 ? 0u : 1u) << index;
        EXPECT_EQ(attr.config, index < 10 ? index : (index == 17 ? 8u : index - 10)) << index;
        EXPECT_EQ(attr.size, 120u);
        uint64_t flags = 0;
        std::memcpy(&flags, reinterpret_cast<const uint8_t*>(&attr) + 40, sizeof flags);
        EXPECT_EQ(flags, 0x61u) << index;
        EXPECT_EQ(attr.sample_period, 0u);
        EXPECT_EQ(attr.read_format, 0u);
    }
}

TEST(CpuCounters, IndexOutOfRangeOpensAndClosesNothing)
{
    DropCounter();
    int before = OpenDescriptors();
    EXPECT_EQ(InitPerf(18), -1);
    EXPECT_EQ(InitPerf(UINT32_MAX), -1);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(g_fd, -1);
    int32_t result = 0;
    if (Opened(10, &result)) {
        int fd = g_fd;
        EXPECT_EQ(InitPerf(18), -1);
        EXPECT_EQ(g_fd, fd);
        EXPECT_GE(ReadPerf(), 0);
    }
    DropCounter();
}

TEST(CpuCounters, SoftwareEventsCountUp)
{
    for (uint32_t index = 10; index < 18; ++index) {
        int32_t result = 0;
        if (!Opened(index, &result)) {
            GTEST_SKIP() << "no software counters here (errno " << result << ")";
        }
        int64_t first = ReadPerf();
        // Work every counted event may see: fresh pages, time on the processor, a sleep.
        size_t size = 64 * 4096;
        void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(pages, MAP_FAILED);
        std::memset(pages, 1, size);
        munmap(pages, size);
        volatile uint64_t spin = 0;
        for (int i = 0; i < 2000000; ++i) {
            spin = spin + static_cast<uint64_t>(i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        int64_t second = ReadPerf();
        EXPECT_GE(first, 0) << index;
        EXPECT_GE(second, first) << index;
        bool surelyCounted = index == 10 || index == 11 || index == 12 || index == 15;
        if (surelyCounted) {
            EXPECT_GT(second, first) << index;
        }
    }
    DropCounter();
}

TEST(CpuCounters, HardwareEventCountsOrReportsItsErrno)
{
    int32_t result = 0;
    if (Opened(1, &result)) {
        volatile int spin = 0;
        for (int i = 0; i < 100000; ++i) {
            spin = spin + 1;
        }
        EXPECT_GT(ReadPerf(), 0);
    } else {
        EXPECT_GT(result, 0);
    }
    DropCounter();
}

TEST(CpuCounters, SecondInitClosesTheFirst)
{
    DropCounter();
    int32_t result = 0;
    if (!Opened(10, &result)) {
        GTEST_SKIP() << "no software counters here (errno " << result << ")";
    }
    int first = g_fd;
    int open = OpenDescriptors();
    ASSERT_TRUE(Opened(11, &result));
    EXPECT_EQ(OpenDescriptors(), open);
    if (g_fd != first) {
        EXPECT_EQ(fcntl(first, F_GETFD), -1);
    }
    // A counter that got descriptor 0 is closed too (no capture here: it would take 0 itself).
    DropCounter();
    int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    close(0);
    int without = OpenDescriptors();
    EXPECT_EQ(InitPerf(12), 0);
    EXPECT_EQ(g_fd, 0);
    EXPECT_EQ(InitPerf(13), 0);
    EXPECT_EQ(OpenDescriptors(), without + 1);
    DropCounter();
    ASSERT_EQ(dup2(savedStdin, 0), 0);
    close(savedStdin);
}

TEST(CpuCounters, ReadWithoutCounterLeavesStandardInputAlone)
{
    DropCounter();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "abc", 3), 3);
    int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    ASSERT_EQ(dup2(pipeFds[0], 0), 0);
    EXPECT_EQ(ReadPerf(), -1);
    // After a failed open too.
    int32_t result = 0;
    if (!Opened(0, &result)) {
        EXPECT_EQ(ReadPerf(), -1);
    }
    DropCounter();
    char got[4] = {};
    EXPECT_EQ(read(0, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    dup2(savedStdin, 0);
    close(savedStdin);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

} // namespace
