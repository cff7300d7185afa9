// /proc readings on real children: times of processes with awkward names, start times, the
// process record of a child, of the caller and of a kernel thread, and liveness.
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/process_impl_linux.h"
#include "std/native/process_info.h"
#include "tests/std/native/process_support.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

using NativeTest::HelperArgv;
using NativeTest::StartSpec;
using NativeTest::StringsOf;

// Far above any pid_max, so no process has it.
constexpr int32_t kNoSuchPid = 0x7ffffff0;

int64_t ClockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A helper child that waits for the end of its input; ended and reaped by Finish.
class WaitingChild {
public:
    explicit WaitingChild(std::vector<std::string> args) : spec_(HelperArgv(args)), waits_(args.at(0) == "wait") {}
    StartSpec& Spec() { return spec_; }
    // Starts the child; of the "wait" action it reads the first line too: the start returns once
    // the exec is under way, and /proc shows the new program's command line only a moment later.
    bool Start()
    {
        started_ = NativeTest::Start(spec_);
        return started_ != nullptr && started_->errorCode == 0 && (!waits_ || ReadLine("waiting\n"));
    }
    int32_t Pid() const { return started_->pid; }
    // Reads the child's output up to and including `line`.
    bool ReadLine(const std::string& line)
    {
        std::string got;
        char c;
        while (got.size() < line.size() && read(started_->stdoutFd, &c, 1) == 1) {
            got.push_back(c);
        }
        return got == line;
    }
    int64_t Finish()
    {
        auto exchange = NativeTest::Communicate(started_.get(), "");
        return QV_OS_WaitSubProcessExit(started_->pid);
    }

private:
    StartSpec spec_;
    bool waits_;
    NativeTest::StartResult started_;
};

TEST(ProcessTimes, ChildrenWithAwkwardNames)
{
    const char* names[] = {"plain", "a b", "x) R 1", ") ) )"};
    for (const char* name : names) {
        int64_t bootBefore = ClockMs(CLOCK_BOOTTIME);
        int64_t realBefore = ClockMs(CLOCK_REALTIME);
        WaitingChild child({"rename", name});
        ASSERT_TRUE(child.Start()) << name;
        ASSERT_TRUE(child.ReadLine("ready\n")) << name;
        int64_t bootAfter = ClockMs(CLOCK_BOOTTIME);
        int64_t realAfter = ClockMs(CLOCK_REALTIME);
        EXPECT_EQ(QvTest::ReadFile("/proc/" + std::to_string(child.Pid()) + "/comm"), std::string(name) + "\n");

        EXPECT_GE(QV_OS_GetUserTime(child.Pid()), 0) << name;
        EXPECT_GE(QV_OS_GetSystemTime(child.Pid()), 0) << name;
        // Start times are whole clock ticks (10 ms at most), the boot time whole seconds.
        int64_t start = QV_OS_GetStartTimeFromBoot(child.Pid());
        EXPECT_GE(start, bootBefore - 20) << name;
        EXPECT_LE(start, bootAfter + 20) << name;
        int64_t epoch = QV_OS_GetStartTimeFromUnixEpoch(child.Pid());
        EXPECT_GE(epoch, realBefore - 2000) << name;
        EXPECT_LE(epoch, realAfter + 2000) << name;
        EXPECT_EQ(child.Finish(), 0) << name;
    }
}

TEST(ProcessTimes, NoSuchProcess)
{
    EXPECT_EQ(QV_OS_GetUserTime(kNoSuchPid), -1);
    EXPECT_EQ(QV_OS_GetSystemTime(kNoSuchPid), -1);
    EXPECT_EQ(QV_OS_GetStartTimeFromBoot(kNoSuchPid), -1);
    EXPECT_EQ(QV_OS_GetStartTimeFromUnixEpoch(kNoSuchPid), -1);
    EXPECT_EQ(QV_OS_GetStartTimeFromBoot(-1), -1);
}

TEST(ProcessInfoRecord, ChildWithAnEmptyArgument)
{
    QvTest::TempDir dir;
    WaitingChild child({"wait", "", "third"});
    const std::vector<std::string> environment = {"QV_INFO=1", "QV_EMPTY="};
    child.Spec().Environment(environment).WorkingDirectory(dir.Real());
    ASSERT_TRUE(child.Start());
    ProcessInfo* info = QV_OS_GetProcessInfoByPid(child.Pid());
    ASSERT_NE(info, nullptr);
    const std::vector<std::string>& argv = child.Spec().Argv();
    ASSERT_NE(info->command, nullptr);
    EXPECT_EQ(info->command, argv[0]);
    EXPECT_EQ(StringsOf(info->commandLine), argv);
    EXPECT_EQ(StringsOf(info->arguments), std::vector<std::string>(argv.begin() + 1, argv.end()));
    EXPECT_EQ(StringsOf(info->environment), environment);
    ASSERT_NE(info->workingDirectory, nullptr);
    EXPECT_EQ(info->workingDirectory, dir.Real());
    QV_OS_FreeProcessInfo(info);
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(QV_OS_GetProcessInfoByPid(child.Pid()), nullptr);
}

TEST(ProcessInfoRecord, CallingProcess)
{
    ProcessInfo* info = QV_OS_GetProcessInfoByPid(getpid());
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->command, nullptr);
    EXPECT_STREQ(info->command, program_invocation_name);
    ASSERT_NE(info->commandLine, nullptr);
    EXPECT_STREQ(info->commandLine[0], program_invocation_name);
    EXPECT_NE(info->arguments, nullptr);
    EXPECT_EQ(StringsOf(info->environment), StringsOf(environ));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(info->workingDirectory, cwd);
    QV_OS_FreeProcessInfo(info);
    QV_OS_FreeProcessInfo(nullptr);
}

TEST(ProcessInfoRecord, KernelThread)
{
    // The first kernel thread has id 2 unless the tests run in their own pid namespace.
    if (QvTest::ReadFile("/proc/2/comm") != "kthreadd\n") {
        GTEST_SKIP() << "no kernel thread with id 2 here";
    }
    ProcessInfo* info = QV_OS_GetProcessInfoByPid(2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->command, nullptr);
    EXPECT_EQ(info->commandLine, nullptr);
    EXPECT_EQ(info->arguments, nullptr);
    QV_OS_FreeProcessInfo(info);
}

// Start-time readers standing in for what may happen between the two reads.
int g_startReads = 0;
int32_t g_childToEnd = -1;

int64_t ReadThrough(int32_t pid)
{
    ++g_startReads;
    return QV_OS_GetStartTimeFromBoot(pid);
}

int64_t ReadAsIfReused(int32_t pid)
{
    return QV_OS_GetStartTimeFromBoot(pid) + (++g_startReads == 2 ? 10 : 0);
}

int64_t ReadAfterTheEnd(int32_t pid)
{
    if (++g_startReads == 2) {
        QV_OS_Terminate(g_childToEnd, true);
        QV_OS_WaitSubProcessExit(g_childToEnd);
    }
    return QV_OS_GetStartTimeFromBoot(pid);
}

TEST(ProcessInfoRecord, ProcessReplacedOrEndedWhileRead)
{
    struct Case {
        const char* name;
        Quorvel::Native::StartTimeReader reader;
        bool record;
    } cases[] = {
        {"unchanged", ReadThrough, true},
        {"id reused", ReadAsIfReused, false},
        {"ended", ReadAfterTheEnd, false},
    };
    for (const Case& c : cases) {
        WaitingChild child({"wait"});
        ASSERT_TRUE(child.Start());
        g_startReads = 0;
        g_childToEnd = child.Pid();
        ProcessInfo* info = Quorvel::Native::ReadProcessInfo(child.Pid(), c.reader);
        EXPECT_EQ(g_startReads, 2) << c.name;
        EXPECT_EQ(info != nullptr, c.record) << c.name;
        QV_OS_FreeProcessInfo(info);
        child.Finish();
    }
}

TEST(ProcessAlive, StatusByStartTime)
{
    WaitingChild child({"wait"});
    ASSERT_TRUE(child.Start());
    int64_t start = QV_OS_GetStartTimeFromBoot(child.Pid());
    ASSERT_GT(start, 0);
    EXPECT_EQ(QV_OS_GetProcessAliveStatus(child.Pid(), start), 0);
    EXPECT_EQ(QV_OS_GetProcessAliveStatus(child.Pid(), 0), 0);
    EXPECT_EQ(QV_OS_GetProcessAliveStatus(child.Pid(), start + 10), -2);
    EXPECT_EQ(child.Finish(), 0);
    // Gone: whatever was expected. An unknown start time (0) does not make it alive.
    EXPECT_EQ(QV_OS_GetProcessAliveStatus(child.Pid(), start), -1);
    EXPECT_EQ(QV_OS_GetProcessAliveStatus(kNoSuchPid, 0), -1);
    EXPECT_EQ(QV_OS_GetProcessAliveStatus(kNoSuchPid, 12345), -1);
}

TEST(ProcessHandle, NoneOnLinux)
{
    EXPECT_EQ(QV_OS_GetProcessHandle(), -1);
    QV_OS_CloseProcessHandle();
}

} // namespace
