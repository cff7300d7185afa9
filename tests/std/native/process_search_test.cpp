// What the child of a start does on its own: the command search in the new environment, and
// that it leaves the parent's environment, signal dispositions and mask as they were.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/process_start.h"
#include "tests/std/native/process_support.h"
#include "tests/support/temp_dir.h"

namespace {

using NativeTest::StartSpec;

// Writes a script under dir and gives it exactly the wanted mode. With 0644 the search finds a
// file that it cannot execute, which even root may not run while no execute bit is set.
std::string Executable(const QvTest::TempDir& dir, const std::string& relative, const std::string& text,
                       mode_t mode = 0755)
{
    std::string path = dir.Write(relative, text);
    // chmod is not subject to the umask, so the bits are the same wherever the tests run.
    chmod(path.c_str(), mode);
    return path;
}

TEST(ProcessSearch, CommandSearchInTheNewEnvironment)
{
    QvTest::TempDir dir;
    const std::string d = dir.Real();
    // The script prints "$@", which leaves out the name it was started by: argv {"qv-tool", "a b"}
    // gives "only a b".
    Executable(dir, "only/qv-tool", "#!/bin/sh\necho only \"$@\"\n");
    Executable(dir, "denied/qv-tool", "#!/bin/sh\necho denied\n", 0644);
    Executable(dir, "later/qv-tool", "#!/bin/sh\necho later \"$@\"\n");
    // This directory holds no qv-tool, so a PATH of denied and then work must still end in EACCES:
    // the later miss must not replace the earlier refusal with ENOENT.
    Executable(dir, "work/qv-here", "#!/bin/sh\necho here\n");
    // No "#!": the kernel refuses its format, and the shell runs it with the file as $0.
    const std::string bare = Executable(dir, "bare/qv-bare", "echo bare \"$0\" \"$@\"\n");
    dir.Write("file", "not a directory");
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> argv;
        std::optional<std::string> path; // the new environment's PATH; none: the parent's environment
        // Empty means that no directory is set and the child stays in the parent's.
        std::string cwd;
        int error;
        std::string out;
    } cases[] = {
        {"found only through the new PATH", "qv-tool", {"qv-tool", "a b"}, d + "/only", "", 0, "only a b\n"},
        {"the parent's PATH is not searched", "sh", {"sh", "-c", "echo no"}, d + "/only", "", ENOENT, ""},
        {"an empty entry is the child's working directory",
         "qv-here",
         {"qv-here"},
         "/qv-missing-3f9c:",
         d + "/work",
         0,
         "here\n"},
        {"denied, then found later", "qv-tool", {"qv-tool"}, d + "/denied:" + d + "/later", "", 0, "later\n"},
        {"denied and nothing later", "qv-tool", {"qv-tool"}, d + "/denied:" + d + "/work", "", EACCES, ""},
        {"a file on the way", "qv-tool", {"qv-tool"}, d + "/file:" + d + "/later", "", 0, "later\n"},
        {"no header: run by the shell",
         "qv-bare",
         {"qv-bare", "one", "", "three"},
         d + "/bare",
         "",
         0,
         "bare " + bare + " one  three\n"},
        {"no header, with a slash", bare, {"qv-bare", "one"}, "/qv-missing-3f9c", "", 0, "bare " + bare + " one\n"},
        {"a slash: relative to the working directory",
         "./qv-here",
         {"qv-here"},
         d + "/later",
         d + "/work",
         0,
         "here\n"},
        {"a slash: no search", "only/qv-tool", {"qv-tool"}, d + "/later", d, 0, "only\n"},
        {"not found", "qv-missing-3f9c", {"qv-missing-3f9c"}, d + "/only:" + d + "/later", "", ENOENT, ""},
        {"an empty command", "", {""}, d + "/only", "", ENOENT, ""},
        {"the parent's environment and PATH", "sh", {"sh", "-c", "echo inherited"}, std::nullopt, "", 0, "inherited\n"},
    };
    for (const Case& c : cases) {
        StartSpec spec(c.argv);
        spec.Command(c.command);
        // Without a path the spec gets no environment at all, which is the one case where the
        // parent's PATH is searched.
        if (c.path) {
            spec.Environment({"QV_MARK=1", "PATH=" + *c.path});
        }
        if (!c.cwd.empty()) {
            spec.WorkingDirectory(c.cwd);
        }
        auto started = NativeTest::Start(spec);
        ASSERT_NE(started, nullptr) << c.name;
        // A failed search still yields a pid, because the child itself does the searching; it has
        // to be waited for like any other.
        EXPECT_GT(started->pid, 0) << c.name;
        EXPECT_EQ(started->errorCode, c.error) << c.name;
        // The pipes are drained before the wait, since a child blocked on a full pipe would not
        // exit.
        auto exchange = NativeTest::Communicate(started.get(), "");
        EXPECT_EQ(exchange.out, c.out) << c.name;
        // A child that ran its program ends with the script's 0; one that found nothing to run
        // ends with 255, as in the ENOENT and EACCES cases.
        EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), c.error == 0 ? 0 : 255) << c.name;
    }
}

TEST(ProcessSearch, NoPathInTheNewEnvironmentSearchesTheDefaultPath)
{
    // The shell expands QV_MARK itself, so "default 1" shows both that sh was found without a PATH
    // and that it got the new environment.
    StartSpec spec({"sh", "-c", "echo \"default $QV_MARK\""});
    spec.Environment({"QV_MARK=1"});
    auto started = NativeTest::Start(spec);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->errorCode, 0);
    EXPECT_EQ(NativeTest::Communicate(started.get(), "").out, "default 1\n");
    EXPECT_EQ(QV_OS_WaitSubProcessExit(started->pid), 0);
}

// The signal state of the calling thread that a start must leave alone.
struct SignalState {
    // One string for each readable signal: its number, handler address and flags. A changed
    // handler or a lost flag therefore makes two states unequal.
    std::vector<std::string> actions;
    std::set<int> blocked;
    bool operator==(const SignalState&) const = default;
};

// Only reads: both calls pass null for the new value, so taking a snapshot cannot disturb what the
// tests compare.
SignalState CurrentSignalState()
{
    SignalState state;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        // The C library may refuse the numbers it reserves for itself. They are skipped in the
        // same way in each snapshot, so the comparison still holds.
        if (sigaction(sig, nullptr, &action) == 0) {
            state.actions.push_back(std::to_string(sig) + " " +
                                    std::to_string(reinterpret_cast<uintptr_t>(action.sa_handler)) + " " +
                                    std::to_string(action.sa_flags));
        }
    }
    sigset_t mask;
    // With a null set the first argument has no effect, and the call just returns the current mask
    // of this thread.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&mask, sig) == 1) {
            state.blocked.insert(sig);
        }
    }
    return state;
}

// Set by SignalSetup before the handler is installed; NoteSignal compares against it to tell in
// which process it runs.
std::atomic<pid_t> g_parentPid{0};
// Write end of the report pipe while a test has one, otherwise -1, on which a write simply fails.
int g_childReport = -1;
std::atomic<int> g_handled{0};

// Counts deliveries in this process; in any other process it reports that it ran there.
void NoteSignal(int)
{
    // Asks the kernel directly, so the answer does not rest on a value in memory that a child
    // could share with or inherit from its parent.
    if (static_cast<pid_t>(syscall(SYS_getpid)) != g_parentPid.load()) {
        char mark = 'c';
        // write may be called from a signal handler. Its result is taken only because the C
        // library can have the compiler warn when it is dropped.
        [[maybe_unused]] ssize_t written = write(g_childReport, &mark, 1);
        return;
    }
    g_handled.fetch_add(1);
}

// Installs NoteSignal for SIGUSR1, ignores SIGUSR2 and blocks SIGWINCH in the calling thread;
// the previous state comes back at the end of the scope.
class SignalSetup {
public:
    SignalSetup()
    {
        // Both values must be in place before sigaction below, as the handler may run as soon as
        // it is installed.
        g_parentPid = getpid();
        g_handled = 0;
        struct sigaction note {};
        note.sa_handler = NoteSignal;
        // Lets interrupted calls such as read or waitpid resume, and gives the snapshots a flag
        // that would be missed if it were lost.
        note.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &note, &savedUsr1_);
        struct sigaction ignore {};
        // Unlike a handler, an ignored signal stays ignored across exec, so this covers another
        // kind of disposition.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR2, &ignore, &savedUsr2_);
        sigset_t winch;
        sigemptyset(&winch);
        sigaddset(&winch, SIGWINCH);
        pthread_sigmask(SIG_BLOCK, &winch, &savedMask_);
    }
    ~SignalSetup()
    {
        // The mask belongs to a thread, so the object must be destroyed in the thread that created
        // it.
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
        sigaction(SIGUSR1, &savedUsr1_, nullptr);
        sigaction(SIGUSR2, &savedUsr2_, nullptr);
    }

private:
    struct sigaction savedUsr1_ {};
    struct sigaction savedUsr2_ {};
    sigset_t savedMask_{};
};

TEST(ProcessChild, ParentEnvironmentAndSignalsUnchanged)
{
    SignalSetup setup;
    // Taken after the setup, so the snapshot holds the handler, the ignored signal and the blocked
    // one.
    const SignalState signals = CurrentSignalState();
    // The pointer is checked as well as the strings: a start that swapped in another array with
    // equal entries would pass the string comparison alone.
    char** const environment = environ;
    const std::vector<std::string> entries = NativeTest::StringsOf(environ);
    QvTest::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        bool newEnvironment;
        std::string cwd;
    } cases[] = {
        {"a program in a new environment", {"sh", "-c", "exit 0"}, true, ""},
        {"a program not found in a new environment", {"qv-missing-3f9c"}, true, ""},
        {"a program in the parent's environment", {"/bin/true"}, false, ""},
        {"a missing working directory", {"/bin/true"}, true, dir.Real() + "/missing"},
    };
    for (const Case& c : cases) {
        StartSpec spec(c.argv);
        if (c.newEnvironment) {
            spec.Environment({"QV_NEW=1", "PATH=/usr/bin:/bin"});
        }
        if (!c.cwd.empty()) {
            spec.WorkingDirectory(c.cwd);
        }
        auto started = NativeTest::Start(spec);
        ASSERT_NE(started, nullptr) << c.name;
        ASSERT_GT(started->pid, 0) << c.name;
        // The outcome of the start is not judged here; the child only has to be gone before the
        // parent's state is compared.
        NativeTest::Communicate(started.get(), "");
        QV_OS_WaitSubProcessExit(started->pid);
        EXPECT_EQ(environ, environment) << c.name;
        EXPECT_EQ(NativeTest::StringsOf(environ), entries) << c.name;
        EXPECT_TRUE(CurrentSignalState() == signals) << c.name;
    }
    // The handler is still this process's.
    raise(SIGUSR1);
    // raise returns after the handler has run in this thread, so the count can be read at once.
    EXPECT_EQ(g_handled.load(), 1);
}

// The children of the thread `tid`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/children");
    std::vector<pid_t> children;
    for (pid_t pid; file >> pid;) {
        children.push_back(pid);
    }
    return children;
}

TEST(ProcessChild, SignalBeforeExecActsAsOnAnyProgram)
{
    // The child searches a long PATH in vain while another thread sends it SIGUSR1, for which
    // this process has a handler. The child must die of the signal: had it kept the handler,
    // that would run in the child (and report so) and the search would go on to its end.
    SignalSetup setup;
    int report[2];
    // O_NONBLOCK lets the later read return at once when nothing was reported, instead of waiting
    // for a byte.
    ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
    g_childReport = report[1];
    std::string path = "/qv-missing-3f9c";
    // Each round adds 17 characters to the first 16, so the loop stops at 120002 with 7059
    // entries. That many failed lookups keep the child in its search long enough to be hit.
    while (path.size() < 120000) {
        path += ":/qv-missing-3f9c";
    }
    // Taken here and not in the lambda: the children file belongs to the thread that creates the
    // child, which is this one and not the sender.
    const pid_t starter = static_cast<pid_t>(syscall(SYS_gettid));
    int64_t status = -1;
    int attempts = 0;
    // A child that ended before the other thread saw it gives nothing to judge: another try.
    for (; attempts < 10 && status != SIGUSR1; ++attempts) {
        std::atomic<bool> done{false};
        std::atomic<int> signalled{0};
        std::thread sender([&] {
            std::set<pid_t> sent;
            while (!done.load()) {
                for (pid_t pid : ChildrenOf(starter)) {
                    // insert reports whether the pid is new, so a child is signalled at most once
                    // however often the list is read.
                    if (sent.insert(pid).second && kill(pid, SIGUSR1) == 0) {
                        signalled.fetch_add(1);
                    }
                }
            }
        });
        StartSpec spec({"qv-tool"});
        spec.Environment({"PATH=" + path});
        // With all three descriptors given there are no pipes to serve, and the test can go
        // straight to the wait.
        spec.Streams(0, 1, 2);
        auto started = NativeTest::Start(spec);
        ASSERT_NE(started, nullptr);
        ASSERT_GT(started->pid, 0);
        status = QV_OS_WaitSubProcessExit(started->pid);
        // The sender must end within each round, because it refers to locals that the next round
        // creates anew.
        done = true;
        sender.join();
        char mark;
        // -1 is the empty pipe; a byte from the handler would make it 1. The write end stays open
        // here, so the read cannot return 0 for end of file.
        ASSERT_EQ(read(report[0], &mark, 1), -1) << "the parent's handler ran in the child";
        // Only two endings are allowed: death by the signal, or a search that ran out before the
        // signal arrived.
        ASSERT_TRUE(status == SIGUSR1 || (status == 255 && started->errorCode == ENOENT)) << status;
    }
    EXPECT_EQ(status, SIGUSR1) << "no child got the signal in " << attempts << " tries";
    EXPECT_EQ(g_handled.load(), 0);
    close(report[0]);
    close(report[1]);
    // Keeps a later delivery from writing to a descriptor number that may by then belong to
    // something else.
    g_childReport = -1;
}

} // namespace
