// Waiting for and terminating children, the descriptor functions, and the calling process's
// id, home directory and environment.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/process_ffi_unix.h"
#include "tests/std/native/child_run.h"
#include "tests/std/native/process_support.h"

namespace {

using NativeTest::HelperArgv;
using NativeTest::StartSpec;

TEST(ProcessWait, ExitCodesAndSignals)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int terminate; // -1: leave the child alone; 0 / 1: QV_OS_Terminate with force off / on
        int64_t expected;
    } cases[] = {
        {"exit 0", {"exit", "0"}, -1, 0},
        {"exit 3", {"exit", "3"}, -1, 3},
        {"killed by SIGKILL", {"kill", "9"}, -1, 9},
        {"killed by SIGTERM", {"kill", "15"}, -1, 15},
        {"terminated", {"sleep", "60"}, 0, SIGTERM},
        {"terminated with force", {"sleep", "60"}, 1, SIGKILL},
    };
    for (const Case& c : cases) {
        StartSpec spec(HelperArgv(c.args));
        spec.Streams(0, 1, 2);
        auto started = NativeTest::Start(spec);
        ASSERT_NE(started, nullptr);
        ASSERT_EQ(started->errorCode, 0) << c.name;
        if (c.terminate >= 0) {
            EXPECT_EQ(QV_OS_Terminate(started->pid, c.terminate == 1), 0) << c.name;
        }
        EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), c.expected) << c.name;
        // Reaped: the id names no child any more.
        EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), -1) << c.name;
    }
}

TEST(ProcessWait, OnlyTheNamedChild)
{
    EXPECT_EQ(QV_OS_WaitSubProcessExit(1), -1); // not a child
    StartSpec spec(HelperArgv({"exit", "7"}));
    spec.Streams(0, 1, 2);
    auto started = NativeTest::Start(spec);
    ASSERT_NE(started, nullptr);
    // 0 and -1 would wait for any child of a group or any child at all, and take this one.
    EXPECT_EQ(QV_OS_WaitSubProcessExit(0), -1);
    EXPECT_EQ(QV_OS_WaitSubProcessExit(-1), -1);
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 7);
}

TEST(ProcessTerminate, RefusesProcessGroups)
{
    // kill(0, ...) would end the caller's whole group: a child alone in its group tries it.
    std::string reported = NativeTest::RunInChild([] {
        if (setpgid(0, 0) != 0) {
            return std::string("setpgid failed");
        }
        int result = QV_OS_Terminate(0, false);
        return std::string(result == -1 && errno == ESRCH ? "refused" : "sent");
    });
    EXPECT_EQ(reported, "refused");
    EXPECT_EQ(QV_OS_Terminate(-1, false), -1);
}

TEST(ProcessFiles, ReadWriteClose)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_TRUE(QV_OS_FileWrite(ends[1], text, 0));
    EXPECT_TRUE(QV_OS_FileWrite(ends[1], text, 5));
    EXPECT_FALSE(QV_OS_FileWrite(ends[1], text, -1));
    uint8_t buffer[16] = {};
    EXPECT_EQ(QV_OS_FileRead(ends[0], buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, buffer + 5), "hello");
    EXPECT_EQ(QV_OS_FileRead(ends[0], buffer, -1), -1);
    EXPECT_EQ(QV_OS_CloseFile(ends[1]), 0);
    EXPECT_EQ(QV_OS_FileRead(ends[0], buffer, sizeof buffer), 0);
    EXPECT_EQ(QV_OS_CloseFile(ends[0]), 0);
    EXPECT_EQ(QV_OS_CloseFile(ends[0]), -1);
    EXPECT_EQ(QV_OS_FileRead(ends[0], buffer, sizeof buffer), -1);
    EXPECT_FALSE(QV_OS_FileWrite(ends[1], text, 5));
}

TEST(ProcessFiles, WriteToAPipeWithoutReader)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const uint8_t byte = 1;
    EXPECT_FALSE(QV_OS_FileWrite(ends[1], &byte, 1)); // EPIPE; the tests ignore SIGPIPE
    close(ends[1]);
}

std::string HomeOfRealUser()
{
    passwd record{};
    passwd* found = nullptr;
    std::vector<char> buffer(1 << 16);
    getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found);
    return found != nullptr ? found->pw_dir : "";
}

TEST(ProcessIdentity, HomeDirectoryStaysWhileOthersLookUpUsers)
{
    const std::string expected = HomeOfRealUser();
    ASSERT_FALSE(expected.empty());
    const char* home = QV_OS_HomeDir();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home, expected);
    // Lookups of other users reuse the C library's static record; this string is not in it.
    EXPECT_NE(getpwnam("nobody"), nullptr);
    EXPECT_NE(getpwuid(65534), nullptr);
    EXPECT_EQ(home, expected);
    const char* otherThread = nullptr;
    std::thread([&] { otherThread = QV_OS_HomeDir(); }).join();
    EXPECT_NE(otherThread, home); // each thread has its own storage
    EXPECT_EQ(QV_OS_HomeDir(), home);
    EXPECT_EQ(home, expected);
}

TEST(ProcessIdentity, PidAndEnvironment)
{
    EXPECT_EQ(QV_OS_GetCurrentPid(), getpid());
    char** copy = GetCurrentProcessEnvironment(getpid());
    ASSERT_NE(copy, nullptr);
    size_t count = 0;
    for (; environ[count] != nullptr; ++count) {
        ASSERT_NE(copy[count], nullptr);
        EXPECT_STREQ(copy[count], environ[count]);
        EXPECT_NE(copy[count], environ[count]);
    }
    EXPECT_EQ(copy[count], nullptr);
    FreeTwoDimensionalArray(copy);
    EXPECT_EQ(GetCurrentProcessEnvironment(1), nullptr);
    EXPECT_EQ(GetCurrentProcessEnvironment(getppid()), nullptr);
    FreeTwoDimensionalArray(nullptr);
    QV_OS_FreeProcessRtnData(nullptr);
}

TEST(ProcessIdentity, StartInfoRecord)
{
    ProcessStartInfo* info = QV_OS_CreateProcessStartInfo();
    ASSERT_NE(info, nullptr);
    QV_OS_FreeProcessStartInfo(info);
}

} // namespace
