// Starting a child process: the parent's steps around the child's creation.
#include "std/native/process_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "edgeguard/edgeguard.h"
#include "std/native/exec_search.h"
#include "std/native/process_child.h"
#include "std/native/string_array.h"

namespace Quorvel::Native {

namespace {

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

    char** argv = CopyStringArray(info->argv, info->argc);
    char** envp = nullptr;
    char** candidates = nullptr;
    pid_t pid = -1;
    if (argv != nullptr && info->envp != nullptr) {
        envp = CopyStringArray(info->envp, info->envc);
    }
    if (argv != nullptr && (info->envp == nullptr || envp != nullptr)) {
        plan.argv = argv;
        plan.envp = envp != nullptr ? envp : environ;
        candidates = SearchCandidates(info->command, plan.envp, &plan.unfound);
        plan.candidates = candidates;
        plan.shellArgv = candidates != nullptr ? ShellArgv(argv) : nullptr;
        if (plan.shellArgv != nullptr) {
            pid = StartChild(&plan);
        }
    }
    int startError = errno;
    free(plan.shellArgv);
    free(candidates);
    FreeStringArray(argv);
    FreeStringArray(envp);
    if (pid < 0) {
        ClosePipes(plan.streams);
        close(plan.statusRead);
        close(plan.statusWrite);
        SetStartError(result, startError);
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
