// Starting a child process: the parent's steps around fork and the child's steps up to exec.
#include "std/native/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "edgeguard/edgeguard.h"
#include "std/native/string_array.h"

namespace Quorvel::Native {

namespace {

constexpr int kStreams = 3; // standard input, output, error

// One standard stream of the child: the descriptor it gets, and the parent's end of a pipe.
struct Stream {
    int child = -1;
    int parent = -1;
    bool piped = false;
};

// What the child needs, all of it prepared before fork.
struct ChildPlan {
    const char* command;
    char** argv;
    char** envp; // null: keep the environment
    const char* cwd;
    Stream streams[kStreams];
    int statusRead;
    int statusWrite;
};

// GNU and XSI strerror_r differ in their result.
[[maybe_unused]] const char* ErrorText(const char* text, const char*)
{
    return text;
}
[[maybe_unused]] const char* ErrorText(int failed, const char* buffer)
{
    return failed == 0 ? buffer : nullptr;
}

void SetStartError(ProcessRtnData* result, int code)
{
    result->errorCode = code;
    char buffer[kProcessMessageSize];
    const char* text = ErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr) {
        return;
    }
    auto* message = static_cast<char*>(calloc(kProcessMessageSize, 1));
    if (message != nullptr && strcpy_s(message, kProcessMessageSize, text) != BRINDLE_EOK) {
        free(message);
        message = nullptr;
    }
    result->errorMessage = message;
}

// A new pipe for the stream (the child reads standard input, writes the others), or the given
// descriptor.
bool PrepareStream(int given, bool childReads, Stream* stream)
{
    if (given != -1) {
        stream->child = given;
        return true;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    stream->piped = true;
    stream->child = childReads ? ends[0] : ends[1];
    stream->parent = childReads ? ends[1] : ends[0];
    return true;
}

// Closes both ends of every pipe made for the streams; given descriptors stay open.
void ClosePipes(const Stream* streams)
{
    for (int i = 0; i < kStreams; ++i) {
        if (streams[i].piped) {
            close(streams[i].child);
            close(streams[i].parent);
        }
    }
}

// Flushes the stream unless another thread holds it: that thread's output is then not in a
// state to order against the child's anyway, and the child never writes the parent's buffers.
void FlushUnlessBusy(FILE* stream)
{
    if (ftrylockfile(stream) == 0) {
        fflush_unlocked(stream);
        funlockfile(stream);
    }
}

// Child side: reports errno through the status pipe and ends with status 255.
[[noreturn]] void FailChild(int statusWrite)
{
    unsigned char code = static_cast<unsigned char>(errno != 0 ? errno : EINVAL);
    while (write(statusWrite, &code, 1) < 0 && errno == EINTR) {
    }
    close(statusWrite);
    _exit(-1);
}

// Child side, between fork and exec: async-signal-safe calls only, no stdio, no allocation.
[[noreturn]] void RunChild(const ChildPlan& plan)
{
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) {
        FailChild(plan.statusWrite);
    }
    close(plan.statusRead);
    int source[kStreams];
    for (int i = 0; i < kStreams; ++i) {
        if (plan.streams[i].piped) {
            close(plan.streams[i].parent);
        }
        source[i] = plan.streams[i].child;
    }
    // A source among 0..2 that is not its own target moves above them first, so that placing
    // one stream never overwrites the source of another.
    for (int i = 0; i < kStreams; ++i) {
        if (source[i] >= 0 && source[i] < kStreams && source[i] != i) {
            source[i] = fcntl(source[i], F_DUPFD_CLOEXEC, kStreams);
            if (source[i] < 0) {
                FailChild(plan.statusWrite);
            }
        }
    }
    for (int i = 0; i < kStreams; ++i) {
        // dup2 leaves the copy without close-on-exec; a source already in place gets it cleared.
        int placed = source[i] == i ? fcntl(i, F_SETFD, 0) : dup2(source[i], i);
        if (placed < 0) {
            FailChild(plan.statusWrite);
        }
    }
    if (plan.cwd != nullptr && chdir(plan.cwd) != 0) {
        FailChild(plan.statusWrite);
    }
    if (plan.envp != nullptr) {
        environ = plan.envp;
    }
    execvp(plan.command, plan.argv);
    FailChild(plan.statusWrite);
}

// Parent side: one byte from the status pipe is the child's error number; end of file means
// the exec succeeded.
int ReadChildStatus(int statusRead)
{
    unsigned char code = 0;
    ssize_t got;
    while ((got = read(statusRead, &code, 1)) < 0 && errno == EINTR) {
    }
    if (got < 0) {
        return errno;
    }
    return got == 0 ? 0 : code;
}

} // namespace

ProcessRtnData* StartProcess(const ProcessStartInfo* info, const StartHooks& hooks)
{
    auto* result = static_cast<ProcessRtnData*>(calloc(1, sizeof(ProcessRtnData)));
    if (result == nullptr) {
        return nullptr;
    }
    result->pid = result->stdinFd = result->stdoutFd = result->stderrFd = -1;
    if (info == nullptr || info->command == nullptr) {
        SetStartError(result, EINVAL);
        return result;
    }

    ChildPlan plan{};
    plan.command = info->command;
    plan.cwd = info->cwd;
    const int given[kStreams] = {info->stdinFd, info->stdoutFd, info->stderrFd};
    for (int i = 0; i < kStreams; ++i) {
        if (!PrepareStream(given[i], i == 0, &plan.streams[i])) {
            int error = errno;
            ClosePipes(plan.streams);
            SetStartError(result, error);
            return result;
        }
    }
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        int error = errno;
        ClosePipes(plan.streams);
        SetStartError(result, error);
        return result;
    }
    plan.statusRead = status[0];
    plan.statusWrite = status[1];

    FlushUnlessBusy(stdout);
    FlushUnlessBusy(stderr);

    plan.argv = CopyStringArray(info->argv, info->argc);
    if (plan.argv != nullptr && info->envp != nullptr) {
        plan.envp = CopyStringArray(info->envp, info->envc);
    }
    pid_t pid = -1;
    if (plan.argv != nullptr && (info->envp == nullptr || plan.envp != nullptr)) {
        pid = fork();
        if (pid == 0) {
            RunChild(plan);
        }
    }
    int forkError = errno;
    FreeStringArray(plan.argv);
    FreeStringArray(plan.envp);
    if (pid < 0) {
        ClosePipes(plan.streams);
        close(plan.statusRead);
        close(plan.statusWrite);
        SetStartError(result, forkError);
        return result;
    }

    // The child exists: its pid stays in the result whatever fails from here on.
    result->pid = pid;
    int closeError = 0;
    int32_t* parentEnds[kStreams] = {&result->stdinFd, &result->stdoutFd, &result->stderrFd};
    for (int i = 0; i < kStreams; ++i) {
        if (plan.streams[i].piped) {
            *parentEnds[i] = plan.streams[i].parent;
            if (hooks.closeChildEnd(plan.streams[i].child) != 0 && closeError == 0) {
                closeError = errno;
            }
        }
    }
    close(plan.statusWrite);
    int childError = ReadChildStatus(plan.statusRead);
    close(plan.statusRead);
    SetStartError(result, childError != 0 ? childError : closeError);
    return result;
}

} // namespace Quorvel::Native
