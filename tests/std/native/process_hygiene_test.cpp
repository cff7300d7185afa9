// Starts from several threads at once: no child holds another start's pipes, no start waits for
// another thread's child, and a stream locked by another thread does not stop a start.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/process_start.h"
#include "tests/std/native/child_run.h"
#include "tests/std/native/process_support.h"
#include "tests/support/spin_until.h"

namespace {

using NativeTest::HelperArgv;
using NativeTest::StartSpec;
using Clock = std::chrono::steady_clock;

// Runs work on its own thread; a start that hangs would hang the whole binary, so a work that
// has not ended within the support's deadline ends the program with a line naming it.
void WithinDeadline(const char* what, const std::function<void()>& work)
{
    std::packaged_task<void()> task(work);
    auto done = task.get_future();
    std::thread runner(std::move(task));
    QvTest::SpinUntil(what, [&] { return done.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready; });
    runner.join();
    done.get();
}

// The pipes this process holds without close-on-exec (inherited from whoever started the
// tests): a child may hold those legitimately.
std::set<std::string> InheritablePipes()
{
    std::set<std::string> pipes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(entry.path().filename().string());
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        int flags = fcntl(fd, F_GETFD);
        if (target.rfind("pipe:", 0) == 0 && flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            pipes.insert(target);
        }
    }
    return pipes;
}

TEST(ProcessHygiene, ChildHoldsNoPipeOfThisProcess)
{
    const std::set<std::string> inherited = InheritablePipes();
    // Another child's pipes are open in this process while the second child starts.
    StartSpec waiting(HelperArgv({"wait"}));
    auto first = NativeTest::Start(waiting);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->errorCode, 0);

    StartSpec lister(HelperArgv({"fds"}));
    auto second = NativeTest::Start(lister);
    ASSERT_NE(second, nullptr);
    auto listing = NativeTest::Communicate(second.get(), "");
    EXPECT_EQ(QV_OS_WaitSubProcessExit(second->pid), 0);

    std::istringstream lines(listing.out);
    int fd;
    std::string target;
    int standard = 0;
    while (lines >> fd >> target) {
        if (fd <= 2) {
            ++standard;
        } else {
            EXPECT_FALSE(target.rfind("pipe:", 0) == 0 && inherited.count(target) == 0)
                << "descriptor " << fd << " is " << target;
        }
    }
    EXPECT_EQ(standard, 3);
    NativeTest::Communicate(first.get(), "");
    EXPECT_EQ(QV_OS_WaitSubProcessExit(first->pid), 0);
}

// Runs work(t) on `count` threads that begin it together and end together, and expects each
// to give "" (else the failures it saw). Under qemu-user, where a start is a fork, a thread that
// begins or ends may hold a lock of the emulator's allocator, which a child made at that moment
// then waits for forever: no thread begins or ends here while another one's work runs.
void OnThreadsAtOnce(int count, const std::function<std::string(int)>& work)
{
    std::atomic<int> ready{0};
    std::atomic<int> finished{0};
    std::vector<std::string> failures(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            QvTest::SpinUntil("every thread ready", [&] { return ready.load() == count; });
            failures[static_cast<size_t>(t)] = work(t);
            finished.fetch_add(1);
            QvTest::SpinUntil("every thread finished", [&] { return finished.load() == count; });
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < count; ++t) {
        EXPECT_EQ(failures[static_cast<size_t>(t)], "") << "thread " << t;
    }
}

TEST(ProcessHygiene, ConcurrentStartsAllReachEndOfFile)
{
    // Each child copies its input to its output until its input ends; a child holding another
    // start's pipe ends would keep that input open, and both would wait for ever.
    constexpr int kThreads = 8;
    constexpr int kStartsPerThread = 2;
    WithinDeadline("concurrent starts", [&] {
        OnThreadsAtOnce(kThreads, [&](int t) {
            std::string failures;
            for (int i = 0; i < kStartsPerThread; ++i) {
                const std::string input = "thread " + std::to_string(t) + " start " + std::to_string(i);
                StartSpec spec(HelperArgv({"echo"}));
                auto started = NativeTest::Start(spec);
                if (started == nullptr || started->errorCode != 0) {
                    failures += "start failed; ";
                    continue;
                }
                auto exchange = NativeTest::Communicate(started.get(), input, 30000);
                if (!exchange.complete || exchange.out != input) {
                    failures += "no end of file for '" + input + "'; ";
                }
                if (QV_OS_WaitSubProcessExit(started->pid) != 0) {
                    failures += "bad exit; ";
                }
            }
            return failures;
        });
    });
}

TEST(ProcessHygiene, SixteenThreadsStartAtOnce)
{
    // Each start prepares what its child uses in memory that the child shares until it
    // executes: every child must run with its own arguments and environment, and every failed
    // search must report its own error, while the other threads start theirs. Input comes from
    // /dev/null: an input pipe's writer would be a thread begun meanwhile (OnThreadsAtOnce).
    constexpr int kThreads = 16;
    constexpr int kRounds = 4;
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    WithinDeadline("starts from 16 threads", [&] {
        OnThreadsAtOnce(kThreads, [&](int t) {
            std::string failures;
            for (int round = 0; round < kRounds; ++round) {
                const std::string tag = std::to_string(t) + "." + std::to_string(round);
                // In sorted order, as the listing is compared.
                std::vector<std::string> environment = {"PATH=/qv-missing-" + tag, "QV_START=" + tag};
                StartSpec listing(HelperArgv({"env", tag}));
                listing.Environment(environment).Streams(input, -1, -1);
                auto started = NativeTest::Start(listing);
                if (started == nullptr || started->errorCode != 0) {
                    failures += "start " + tag + " failed; ";
                    continue;
                }
                auto exchange = NativeTest::Communicate(started.get(), "", 30000);
                std::vector<std::string> seen = NativeTest::WithoutEmulatorEntries(NativeTest::SplitNul(exchange.out));
                std::sort(seen.begin(), seen.end());
                if (seen != environment) {
                    failures += "start " + tag + " saw another environment; ";
                }
                if (QV_OS_WaitSubProcessExit(started->pid) != 0) {
                    failures += "start " + tag + " exited badly; ";
                }

                StartSpec missing({"qv-missing-" + tag});
                missing.Environment({"PATH=/qv-missing-" + tag + "::/qv-missing"}).WorkingDirectory("/");
                missing.Streams(input, -1, -1);
                auto failed = NativeTest::Start(missing);
                if (failed == nullptr || failed->pid <= 0 || failed->errorCode != ENOENT) {
                    failures += "missing " + tag + " not reported; ";
                    continue;
                }
                NativeTest::Communicate(failed.get(), "", 30000);
                if (QV_OS_WaitSubProcessExit(failed->pid) != 255) {
                    failures += "missing " + tag + " exited otherwise; ";
                }
            }
            return failures;
        });
    });
    close(input);
}

// Between the creation of one start's child and its status read, another thread starts a child
// that sleeps.
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_sleeperWanted = false;
bool g_sleeperStarted = false;
int32_t g_sleeperPid = -1;

int CloseAfterAnotherStart(int fd)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_sleeperWanted) {
        g_sleeperWanted = true;
        g_changed.notify_all();
        g_changed.wait(lock, [] { return g_sleeperStarted; });
    }
    return close(fd);
}

TEST(ProcessHygiene, StartDoesNotWaitForAnotherThreadsChild)
{
    std::thread other([] {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait(lock, [] { return g_sleeperWanted; });
        StartSpec spec(HelperArgv({"sleep", "60"}));
        spec.Streams(0, 1, 2);
        ProcessRtnData* sleeper = QV_OS_StartProcess(spec.Info());
        g_sleeperPid = sleeper != nullptr ? sleeper->pid : -1;
        QV_OS_FreeProcessRtnData(sleeper);
        g_sleeperStarted = true;
        g_changed.notify_all();
    });
    auto begin = Clock::now();
    StartSpec spec(HelperArgv({"exit", "0"}));
    ProcessRtnData* started = nullptr;
    bool ended = false;
    WithinDeadline("start beside a sleeping child", [&] {
        started = Quorvel::Native::StartProcess(spec.Info(), {CloseAfterAnotherStart});
        std::string out;
        ended = started != nullptr && NativeTest::ReadToEnd(started->stdoutFd, &out, 30000);
    });
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - begin).count();
    other.join();
    ASSERT_GT(g_sleeperPid, 0);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->errorCode, 0);
    EXPECT_TRUE(ended);
    // The sleeper sleeps 60 s; holding this start's status pipe or output would show as that.
    EXPECT_LT(seconds, 30);
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
    for (int fd : {started->stdinFd, started->stdoutFd, started->stderrFd}) {
        close(fd);
    }
    QV_OS_FreeProcessRtnData(started);
    QV_OS_Terminate(g_sleeperPid, true);
    EXPECT_EQ(QV_OS_WaitSubProcessExit(g_sleeperPid), 9);
}

TEST(ProcessHygiene, StartWhileAnotherThreadHoldsStandardOutput)
{
    // Standard output is a pipe holding unflushed text, and another thread holds its lock: the
    // start must neither wait for that lock nor let the child write the text a second time
    // (a child that closed the stream after fork would flush its copy of the buffer).
    std::string reported = NativeTest::RunInChild([] {
        int out[2];
        if (pipe(out) != 0 || dup2(out[1], 1) < 0) {
            return std::string("setup failed");
        }
        close(out[1]);
        static char buffer[4096];
        setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        fputs("pending|", stdout);

        std::mutex mutex;
        std::condition_variable changed;
        bool locked = false;
        bool finished = false;
        std::thread holder([&] {
            flockfile(stdout);
            std::unique_lock<std::mutex> lock(mutex);
            locked = true;
            changed.notify_all();
            changed.wait(lock, [&] { return finished; });
            funlockfile(stdout);
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return locked; });
        }
        int64_t status = -100;
        WithinDeadline("start while standard output is locked", [&] {
            int null = open("/dev/null", O_RDWR | O_CLOEXEC);
            StartSpec spec(HelperArgv({"exit", "4"}));
            spec.Streams(null, null, null);
            auto started = NativeTest::Start(spec);
            close(null);
            if (started != nullptr && started->errorCode == 0) {
                status = QV_OS_WaitSubProcessExit(started->pid);
            }
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished = true;
            changed.notify_all();
        }
        holder.join();
        fflush(stdout);
        close(1);
        std::string printed;
        NativeTest::ReadToEnd(out[0], &printed);
        return printed + std::to_string(status);
    });
    EXPECT_EQ(reported, "pending|4");
}

} // namespace
