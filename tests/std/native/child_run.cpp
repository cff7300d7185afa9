// Forked children for tests.
#include "tests/std/native/child_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace NativeTest {

namespace {

// Tests write to pipes whose reader may have ended: that is a failed write, not a signal.
const bool kPipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

} // namespace

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool ReadToEnd(int fd, std::string* out, int timeoutMs)
{
    char buffer[65536];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        int polled = poll(&ready, 1, timeoutMs);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        out->append(buffer, static_cast<size_t>(got));
    }
}

namespace {

// RunInChild, closing closeFd in the child first (the parent's write end of its input) and
// running afterFork in the parent once the child exists.
std::string RunClosing(const std::function<std::string()>& body, int stdinFd, int closeFd,
                       const std::function<void()>& afterFork)
{
    int report[2];
    if (pipe(report) != 0) {
        return std::string("pipe: ") + strerror(errno);
    }
    pid_t pid = fork();
    if (pid < 0) {
        return std::string("fork: ") + strerror(errno);
    }
    if (pid == 0) {
        close(report[0]);
        if (closeFd >= 0) {
            close(closeFd);
        }
        if (stdinFd >= 0 && dup2(stdinFd, 0) < 0) {
            _exit(90);
        }
        std::string text = body();
        _exit(WriteAll(report[1], text) ? 0 : 91);
    }
    close(report[1]);
    if (afterFork) {
        afterFork();
    }
    std::string text;
    bool complete = ReadToEnd(report[0], &text);
    close(report[0]);
    if (!complete) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child ended: status " + std::to_string(status) + ", report '" + text + "'";
    }
    return text;
}

} // namespace

std::string RunInChild(const std::function<std::string()>& body, int stdinFd)
{
    return RunClosing(body, stdinFd, -1, nullptr);
}

std::string RunWithStdin(const std::string& input, const std::function<std::string()>& body)
{
    int ends[2];
    if (pipe(ends) != 0) {
        return std::string("pipe: ") + strerror(errno);
    }
    // The writer starts after fork, so the child holds no thread's state and no copy of the
    // write end: its input ends when the writer closes it.
    std::thread writer;
    std::string text = RunClosing(body, ends[0], ends[1], [&] {
        close(ends[0]);
        writer = std::thread([&] {
            WriteAll(ends[1], input);
            close(ends[1]);
        });
    });
    if (writer.joinable()) {
        writer.join();
    }
    return text;
}

} // namespace NativeTest
