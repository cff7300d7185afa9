// QV_OS_StartProcess on the helper program: pipes, given descriptors, environment, working
// directory, and the ways a start fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/process_start.h"
#include "tests/std/native/child_run.h"
#include "tests/std/native/process_support.h"
#include "tests/support/temp_dir.h"

namespace {

using NativeTest::Communicate;
using NativeTest::HelperArgv;
using NativeTest::SplitNul;
using NativeTest::StartSpec;

// The directory being read has a descriptor of its own that is counted too, so only the difference
// between two calls means anything.
int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(ProcessStart, PipesBothWaysBeyondThePipeCapacity)
{
    // 1 MiB is far more than a Linux pipe holds by default (64 KiB), so writing everything before
    // reading would leave both sides blocked.
    std::string input(1 << 20, '\0');
    for (size_t i = 0; i < input.size(); ++i) {
        // 251 does not divide the usual block sizes: 4096 % 251 is 80, so a block that is lost or
        // out of place changes the pattern.
        input[i] = static_cast<char>(i % 251);
    }
    StartSpec spec(HelperArgv({"echo"}));
    auto started = NativeTest::Start(spec);
    ASSERT_NE(started, nullptr);
    EXPECT_GT(started->pid, 0);
    EXPECT_GE(started->stdinFd, 0);
    EXPECT_GE(started->stdoutFd, 0);
    EXPECT_GE(started->stderrFd, 0);
    EXPECT_EQ(started->errorCode, 0);
    ASSERT_NE(started->errorMessage, nullptr);
    EXPECT_STREQ(started->errorMessage, strerror(0));

    auto exchange = Communicate(started.get(), input);
    EXPECT_TRUE(exchange.complete);
    EXPECT_EQ(exchange.out.size(), input.size());
    // A plain comparison keeps a failure from printing a megabyte of bytes.
    EXPECT_TRUE(exchange.out == input);
    EXPECT_EQ(exchange.err, "echoed 1048576\n");
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
}

TEST(ProcessStart, GivenDescriptorsAreNotInTheResult)
{
    QvTest::TempDir dir;
    int in = open(dir.Write("input", "given input").c_str(), O_RDONLY | O_CLOEXEC);
    int out[2];
    int err[2];
    ASSERT_GE(in, 0);
    // Close-on-exec matters for these ends: an extra copy of a write end in the program would hold
    // the pipe open past its standard output.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);

    StartSpec spec(HelperArgv({"echo"}));
    spec.Streams(in, out[1], err[1]);
    auto started = NativeTest::Start(spec);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->errorCode, 0);
    EXPECT_EQ(started->stdinFd, -1);
    EXPECT_EQ(started->stdoutFd, -1);
    EXPECT_EQ(started->stderrFd, -1);
    // The parent's copies have to go before the reads below, since a pipe reports its end only
    // when no write end is left open.
    close(in);
    close(out[1]);
    close(err[1]);
    std::string printed;
    std::string reported;
    EXPECT_TRUE(NativeTest::ReadToEnd(out[0], &printed));
    // Reading one pipe after the other works because the helper's report is a single short line; a
    // large one could fill its pipe while the first is still being read.
    EXPECT_TRUE(NativeTest::ReadToEnd(err[0], &reported));
    EXPECT_EQ(printed, "given input");
    EXPECT_EQ(reported, "echoed 11\n");
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
    close(out[0]);
    close(err[0]);
}

TEST(ProcessStart, ParentStreamsKeptWhenGivenTheirOwnNumbers)
{
    StartSpec spec(HelperArgv({"argv", "one", "", "three"}));
    // Mixes both kinds: 0 and 2 hand on the parent's own streams, while -1 asks for a pipe, the
    // only one to appear in the result.
    spec.Streams(0, -1, 2);
    auto started = NativeTest::Start(spec);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->stdinFd, -1);
    EXPECT_GE(started->stdoutFd, 0);
    EXPECT_EQ(started->stderrFd, -1);
    auto exchange = Communicate(started.get(), "");
    // The arguments come back with a NUL after each, so the empty one between "one" and "three" is
    // kept. HelperSees drops the strings that only the emulator gets.
    EXPECT_EQ(SplitNul(exchange.out), NativeTest::HelperSees(spec.Argv()));
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
}

TEST(ProcessStart, DescriptorsAmongTheStandardOnesTradePlaces)
{
    // The child's input is the parent's descriptor 2 and its output the parent's 0: placing
    // one must not overwrite the other before it is used.
    QvTest::TempDir dir;
    const std::string input = dir.Write("input", "traded");
    // Runs in a child process because the descriptors 0 and 2 of the test process itself must stay
    // as they are.
    std::string reported = NativeTest::RunInChild([&] {
        int out[2];
        int in = open(input.c_str(), O_RDONLY);
        if (in < 0 || pipe(out) != 0 || dup2(out[1], 0) < 0 || dup2(in, 2) < 0) {
            return std::string("setup failed");
        }
        // The originals are closed so that descriptor 0 is the only write end this process still
        // holds.
        close(out[1]);
        close(in);
        StartSpec spec(HelperArgv({"echo"}));
        spec.Streams(2, 0, -1);
        auto started = NativeTest::Start(spec);
        // Here 0 is the write end, and ReadToEnd would not see the end of the output while it is
        // open.
        close(0);
        std::string printed;
        NativeTest::ReadToEnd(out[0], &printed);
        auto exchange = Communicate(started.get(), "");
        return printed + "|" + exchange.err + "|" + std::to_string(QV_OS_WaitSubProcessExit(started->pid));
    });
    EXPECT_EQ(reported, "traded|echoed 6\n|0");
}

TEST(ProcessStart, PipeEndAlreadyInPlace)
{
    // With descriptor 0 free, the input pipe's read end is 0 itself: no dup2 moves it, so its
    // close-on-exec flag must be cleared in the child or the program finds no input.
    std::string reported = NativeTest::RunInChild([] {
        // A new descriptor takes the lowest free number, so closing 0 is what brings the pipe's
        // end there.
        close(0);
        StartSpec spec(HelperArgv({"echo"}));
        auto started = NativeTest::Start(spec);
        auto exchange = Communicate(started.get(), "in place");
        return exchange.out + "|" + exchange.err + "|" + std::to_string(QV_OS_WaitSubProcessExit(started->pid));
    });
    EXPECT_EQ(reported, "in place|echoed 8\n|0");
}

TEST(ProcessStart, Environment)
{
    struct Case {
        const char* name;
        bool given;
        // For the first case these are only the expected result; the spec is not given them.
        std::vector<std::string> entries;
    } cases[] = {
        {"null keeps the parent's", false, NativeTest::StringsOf(environ)},
        {"given", true, {"QV_A=1", "QV_B=two words", "QV_C="}},
        {"empty", true, {}},
    };
    for (const Case& c : cases) {
        StartSpec spec(HelperArgv({"env"}));
        // An empty list that is given differs from none: the first yields an array with just its
        // closing null, the second a null pointer that keeps the parent's environment.
        if (c.given) {
            spec.Environment(c.entries);
        }
        auto started = NativeTest::Start(spec);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->errorCode, 0) << c.name;
        auto exchange = Communicate(started.get(), "");
        // Compared as sets: an emulator between may hand the entries on in another order.
        std::vector<std::string> got = NativeTest::WithoutEmulatorEntries(SplitNul(exchange.out));
        // The expected side is filtered too, as the parent's environment may hold the same entry
        // that the emulator adds.
        std::vector<std::string> expected = NativeTest::WithoutEmulatorEntries(c.entries);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0) << c.name;
    }
}

TEST(ProcessStart, WorkingDirectory)
{
    QvTest::TempDir dir;
    StartSpec spec(HelperArgv({"cwd"}));
    spec.WorkingDirectory(dir.Real());
    auto started = NativeTest::Start(spec);
    ASSERT_NE(started, nullptr);
    auto exchange = Communicate(started.get(), "");
    EXPECT_EQ(exchange.out, dir.Real() + "\n");
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
}

TEST(ProcessStart, ChildThatCannotRunItsProgram)
{
    QvTest::TempDir dir;
    // The script has a proper "#!" line, so the missing execute bit is the only thing that stops
    // it.
    const std::string plain = dir.Write("not-executable", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string command;
        std::string cwd;
        int error;
    } cases[] = {
        {"missing program", "qv-no-such-program-3f9c", "", ENOENT},
        {"missing program with a path", dir.Real() + "/missing", "", ENOENT},
        {"missing working directory", "/bin/true", dir.Real() + "/missing", ENOENT},
        {"file without execute permission", plain, "", EACCES},
        {"directory", dir.Real(), "", EACCES},
    };
    for (const Case& c : cases) {
        // The command comes from argv[0], and with no environment set a name without a slash is
        // looked up in the parent's PATH.
        StartSpec spec({c.command});
        if (!c.cwd.empty()) {
            spec.WorkingDirectory(c.cwd);
        }
        auto started = NativeTest::Start(spec);
        ASSERT_NE(started, nullptr);
        // The child exists and must be waited for; it ended with status 255.
        EXPECT_GT(started->pid, 0) << c.name;
        EXPECT_EQ(started->errorCode, c.error) << c.name;
        ASSERT_NE(started->errorMessage, nullptr) << c.name;
        EXPECT_STREQ(started->errorMessage, strerror(c.error)) << c.name;
        auto exchange = Communicate(started.get(), "");
        // The pipes must reach their end once the child is gone; a write end left open in the
        // parent would run into the timeout instead.
        EXPECT_TRUE(exchange.complete) << c.name;
        EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 255) << c.name;
    }
}

TEST(ProcessStart, RefusedBeforeAnyChildExists)
{
    int before = OpenDescriptorCount();
    char command[] = "/bin/true";
    // One string and then a null: a count of 1 is right, while 2 claims a string that is not
    // there. The same array serves as argv and as environment.
    char* argvWithHole[] = {command, nullptr};
    ProcessStartInfo holed{command, argvWithHole, 2, nullptr, nullptr, 0, -1, -1, -1};
    // The count is right here, so the null command is the only reason to refuse.
    ProcessStartInfo noCommand{nullptr, argvWithHole, 1, nullptr, nullptr, 0, -1, -1, -1};
    ProcessStartInfo negativeCount{command, argvWithHole, -1, nullptr, nullptr, 0, -1, -1, -1};
    ProcessStartInfo holedEnvironment{command, argvWithHole, 1, nullptr, argvWithHole, 2, -1, -1, -1};
    struct Case {
        const char* name;
        const ProcessStartInfo* info;
    } cases[] = {
        {"no start info", nullptr},
        {"no command", &noCommand},
        {"argc past the strings", &holed},
        {"negative argc", &negativeCount},
        {"envc past the strings", &holedEnvironment},
    };
    for (const Case& c : cases) {
        // Called without StartSpec, whose Info always builds matching counts. The raw result must
        // then be freed by hand.
        ProcessRtnData* result = QV_OS_StartProcess(c.info);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(result->pid, -1) << c.name;
        EXPECT_EQ(result->stdinFd, -1) << c.name;
        EXPECT_EQ(result->stdoutFd, -1) << c.name;
        EXPECT_EQ(result->stderrFd, -1) << c.name;
        EXPECT_EQ(result->errorCode, EINVAL) << c.name;
        EXPECT_STREQ(result->errorMessage, strerror(EINVAL)) << c.name;
        QV_OS_FreeProcessRtnData(result);
        EXPECT_EQ(OpenDescriptorCount(), before) << c.name << ": no descriptor left open";
    }
}

// Descriptors that can still be opened under the current limit.
int FreeDescriptorSlots()
{
    std::vector<int> opened;
    // Opens until the first failure and closes them all again, so the caller's free slots are the
    // same afterwards.
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) {
        opened.push_back(fd);
    }
    for (int fd : opened) {
        close(fd);
    }
    return static_cast<int>(opened.size());
}

TEST(ProcessStart, NoDescriptorsLeftWhenPipesRunOut)
{
    // With room for five of the eight pipe ends, the start fails and closes those it made.
    std::string reported = NativeTest::RunInChild([] {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        // A soft limit of at most 256 keeps the filling loop short. It applies to the whole
        // process, hence the separate child.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 256);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return std::string("setrlimit failed");
        }
        std::vector<int> filler;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) {
            filler.push_back(fd);
        }
        // Five slots hold two complete pipes. The third needs two and finds one, so it fails with
        // EMFILE.
        for (int i = 0; i < 5 && !filler.empty(); ++i) {
            close(filler.back());
            filler.pop_back();
        }
        StartSpec spec({"/bin/true"});
        auto started = NativeTest::Start(spec);
        // Counting five free slots again shows that the ends made before the failure were closed.
        return std::to_string(started->pid) + " " + std::to_string(started->errorCode) + " " +
            std::to_string(FreeDescriptorSlots());
    });
    EXPECT_EQ(reported, "-1 " + std::to_string(EMFILE) + " 5");
}

int g_closeCalls = 0;

// Really closes the descriptor and then reports a failure, so nothing leaks. errno is set last
// because close may change it.
int FailingClose(int fd)
{
    ++g_closeCalls;
    close(fd);
    errno = EIO;
    return -1;
}

TEST(ProcessStart, FailedCloseAfterTheChildExistsKeepsThePid)
{
    g_closeCalls = 0;
    StartSpec spec(HelperArgv({"exit", "0"}));
    // Goes below QV_OS_StartProcess to pass in the failing close.
    ProcessRtnData* started = Quorvel::Native::StartProcess(spec.Info(), {FailingClose});
    ASSERT_NE(started, nullptr);
    // Three calls although the first already failed: an error must not keep the remaining ends
    // from being closed.
    EXPECT_EQ(g_closeCalls, 3);
    EXPECT_GT(started->pid, 0);
    EXPECT_EQ(started->errorCode, EIO);
    EXPECT_STREQ(started->errorMessage, strerror(EIO));
    // The child runs and can be waited for; its pipes are the caller's to close.
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
    for (int fd : {started->stdinFd, started->stdoutFd, started->stderrFd}) {
        EXPECT_EQ(QV_OS_CloseFile(fd), 0);
    }
    // Comes last because the loop above still reads the descriptors from this struct.
    QV_OS_FreeProcessRtnData(started);
}

} // namespace
