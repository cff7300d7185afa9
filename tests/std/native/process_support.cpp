// Starting the helper program and talking to it.
#include "tests/std/native/process_support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "tests/std/native/child_run.h"
#include "tests/std/native/helper_program.h"

namespace NativeTest {

// Puts the emulator's words, if there are any, ahead of the program. Without them
// HelperArgv({"echo"}) is just the program and "echo".
std::vector<std::string> HelperArgv(const std::vector<std::string>& args)
{
    std::vector<std::string> argv;
    for (const char* part : kHelperEmulator) {
        if (part != nullptr) {
            argv.emplace_back(part);
        }
    }
    argv.emplace_back(kHelperProgram);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Undoes the front part of HelperArgv by dropping as many strings as there are emulator words.
std::vector<std::string> HelperSees(const std::vector<std::string>& argv)
{
    size_t prefix = 0;
    for (const char* part : kHelperEmulator) {
        prefix += part != nullptr;
    }
    // The minimum keeps the iterator within a list shorter than the prefix; the result is then
    // empty.
    auto first = argv.begin() + static_cast<std::ptrdiff_t>(std::min(prefix, argv.size()));
    return std::vector<std::string>(first, argv.end());
}

std::vector<std::string> WithoutEmulatorEntries(std::vector<std::string> environment)
{
    // The array must end in null. Testing i first means that i + 1 is read only after a non-null
    // element.
    for (size_t i = 0; kHelperEmulator[i] != nullptr && kHelperEmulator[i + 1] != nullptr; ++i) {
        if (std::string(kHelperEmulator[i]) == "-E") {
            std::erase(environment, std::string(kHelperEmulator[i + 1]));
        }
    }
    return environment;
}

// The command is copied from argv[0] before argv is moved from, which holds only while command_ is
// declared ahead of argv_ in the class.
StartSpec::StartSpec(std::vector<std::string> argv) : command_(argv.empty() ? "" : argv[0]), argv_(std::move(argv))
{
    // -1 asks for a pipe on that stream.
    info_.stdinFd = info_.stdoutFd = info_.stderrFd = -1;
}

StartSpec& StartSpec::Command(std::string command)
{
    command_ = std::move(command);
    return *this;
}

StartSpec& StartSpec::Environment(std::vector<std::string> entries)
{
    env_ = std::move(entries);
    // Kept apart from env_, as an empty list is a valid environment and not the same as none.
    hasEnv_ = true;
    return *this;
}

StartSpec& StartSpec::WorkingDirectory(std::string path)
{
    cwd_ = std::move(path);
    hasCwd_ = true;
    return *this;
}

StartSpec& StartSpec::Streams(int in, int out, int err)
{
    info_.stdinFd = in;
    info_.stdoutFd = out;
    info_.stderrFd = err;
    return *this;
}

// Rebuilds both pointer arrays on each call. They point into the spec's own strings, so the result
// holds only until the spec is changed, destroyed or asked again.
const ProcessStartInfo* StartSpec::Info()
{
    argvPointers_.clear();
    for (std::string& arg : argv_) {
        argvPointers_.push_back(arg.data());
    }
    // The closing null is not counted in argc.
    argvPointers_.push_back(nullptr);
    envPointers_.clear();
    for (std::string& entry : env_) {
        envPointers_.push_back(entry.data());
    }
    envPointers_.push_back(nullptr);
    info_.command = command_.data();
    info_.argv = argvPointers_.data();
    info_.argc = static_cast<int32_t>(argv_.size());
    info_.cwd = hasCwd_ ? cwd_.data() : nullptr;
    info_.envp = hasEnv_ ? envPointers_.data() : nullptr;
    info_.envc = static_cast<int32_t>(env_.size());
    return &info_;
}

StartResult Start(StartSpec& spec)
{
    return StartResult(QV_OS_StartProcess(spec.Info()));
}

// Feeds the input from a second thread while this one reads both outputs, so neither side can
// block the other for good. The timeout applies to each wait for output, not to the whole
// exchange.
Exchange Communicate(ProcessRtnData* started, const std::string& input, int timeoutMs)
{
    std::thread writer;
    if (started->stdinFd >= 0) {
        int fd = started->stdinFd;
        // The writer now owns the descriptor and closes it; the -1 keeps the caller from closing
        // it again.
        started->stdinFd = -1;
        // The input is held by reference, which works because the thread is joined before this
        // function returns.
        writer = std::thread([fd, &input] {
            WriteAll(fd, input);
            // The child sees the end of its input only now, even when the input is empty.
            close(fd);
        });
    }
    Exchange result;
    struct Sink {
        int* fd;
        std::string* text;
    } sinks[] = {{&started->stdoutFd, &result.out}, {&started->stderrFd, &result.err}};
    result.complete = true;
    for (;;) {
        pollfd ready[2];
        int count = 0;
        Sink* open[2];
        for (Sink& sink : sinks) {
            if (*sink.fd >= 0) {
                // Streams still open are packed to the front, so open[i] names the sink that
                // belongs to ready[i].
                ready[count] = {*sink.fd, POLLIN, 0};
                open[count++] = &sink;
            }
        }
        if (count == 0) {
            break;
        }
        int polled = poll(ready, static_cast<nfds_t>(count), timeoutMs);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            // The child is stuck: ending it also releases a writer blocked on its input.
            result.complete = false;
            kill(started->pid, SIGKILL);
            break;
        }
        for (int i = 0; i < count; ++i) {
            // Any event leads to a read, a hang-up included: the read then returns what is left,
            // or 0 at the end.
            if (ready[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            ssize_t got = read(ready[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                open[i]->text->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // An interrupted read leaves the stream open for the next round; the end or any
                // other error finishes it.
                close(*open[i]->fd);
                *open[i]->fd = -1;
            }
        }
    }
    // Only a broken-off exchange leaves something to close here.
    for (Sink& sink : sinks) {
        if (*sink.fd >= 0) {
            close(*sink.fd);
            *sink.fd = -1;
        }
    }
    if (writer.joinable()) {
        writer.join();
    }
    return result;
}

// A null array gives an empty list, the same as one without entries.
std::vector<std::string> StringsOf(char* const* array)
{
    std::vector<std::string> strings;
    for (; array != nullptr && *array != nullptr; ++array) {
        strings.emplace_back(*array);
    }
    return strings;
}

std::vector<std::string> SplitNul(const std::string& data)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Each NUL ends a part, so "a\0\0b\0" gives "a", "" and "b". Text after the last NUL is
    // dropped.
    for (size_t zero; (zero = data.find('\0', start)) != std::string::npos; start = zero + 1) {
        parts.push_back(data.substr(start, zero - start));
    }
    return parts;
}

} // namespace NativeTest
