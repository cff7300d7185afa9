// Child processes: the exported functions of the process package.
#include "std/native/process_ffi_unix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "std/native/process_start.h"
#include "std/native/string_array.h"

ProcessStartInfo* QV_OS_CreateProcessStartInfo()
{
    return static_cast<ProcessStartInfo*>(malloc(sizeof(ProcessStartInfo)));
}

void QV_OS_FreeProcessStartInfo(ProcessStartInfo* info)
{
    free(info);
}

ProcessRtnData* QV_OS_StartProcess(const ProcessStartInfo* info)
{
    return Quorvel::Native::StartProcess(info, Quorvel::Native::StartHooks{});
}

void QV_OS_FreeProcessRtnData(ProcessRtnData* data)
{
    if (data != nullptr) {
        free(data->errorMessage);
        free(data);
    }
}

int64_t QV_OS_WaitSubProcessExit(int32_t pid)
{
    // waitpid with 0 or a negative id would reap some other child (of a process group).
    if (pid <= 0) {
        errno = ECHILD;
        return -1;
    }
    errno = 0;
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0) {
        return -1;
    }
    if ((status & 0x7f) == 0) {
        return (status >> 8) & 0xff;
    }
    int low = status & 0xffff;
    if (low >= 1 && low <= 255) {
        return status & 0x7f;
    }
    return status;
}

int QV_OS_Terminate(int32_t pid, bool force)
{
    // kill with 0 or a negative id signals whole process groups, the caller's included.
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid, force ? SIGKILL : SIGTERM);
}

int32_t QV_OS_GetCurrentPid()
{
    return getpid();
}

namespace {

// The calling thread's password record storage, grown on demand and freed with the thread.
struct PasswordStorage {
    passwd record{};
    char* buffer = nullptr;
    size_t size = 0;
    ~PasswordStorage() { free(buffer); }
};

} // namespace

char* QV_OS_HomeDir()
{
    thread_local PasswordStorage storage;
    constexpr size_t kFirstSize = 1024;
    constexpr size_t kLargestSize = size_t{1} << 20;
    for (size_t size = storage.size != 0 ? storage.size : kFirstSize; size <= kLargestSize; size *= 2) {
        if (size > storage.size) {
            char* grown = static_cast<char*>(realloc(storage.buffer, size));
            if (grown == nullptr) {
                return nullptr;
            }
            storage.buffer = grown;
            storage.size = size;
        }
        passwd* found = nullptr;
        int failed = getpwuid_r(getuid(), &storage.record, storage.buffer, storage.size, &found);
        if (failed != ERANGE) {
            return failed == 0 && found != nullptr ? found->pw_dir : nullptr;
        }
    }
    return nullptr;
}

int64_t QV_OS_FileRead(int32_t fd, uint8_t* buf, int64_t size)
{
    if (size < 0) {
        errno = EINVAL;
        return -1;
    }
    // One read never takes more than ssize_t can count; the caller reads on.
    auto count = static_cast<size_t>(std::min<int64_t>(size, std::numeric_limits<ssize_t>::max()));
    return read(fd, buf, count);
}

bool QV_OS_FileWrite(int32_t fd, const uint8_t* buf, int64_t size)
{
    // No buffer is larger than the address space; such a size is not a real one.
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()) {
        return false;
    }
    auto remaining = static_cast<size_t>(size);
    while (remaining > 0) {
        ssize_t written = write(fd, buf, remaining);
        if (written <= 0) {
            break;
        }
        buf += written;
        remaining -= static_cast<size_t>(written);
    }
    return remaining == 0;
}

int64_t QV_OS_CloseFile(int32_t fd)
{
    return close(fd);
}

char** GetCurrentProcessEnvironment(int32_t pid)
{
    if (pid != getpid() || environ == nullptr) {
        return nullptr;
    }
    int count = 0;
    while (environ[count] != nullptr) {
        ++count;
    }
    return Quorvel::Native::CopyStringArray(environ, count);
}

void FreeTwoDimensionalArray(char** array)
{
    Quorvel::Native::FreeStringArray(array);
}
