// Facts about processes from /proc.
#include "std/native/process_impl_linux.h"

#include <cstdlib>

#include <unistd.h>

#include "std/native/proc_file.h"
#include "std/native/proc_parse.h"
#include "std/native/process_ffi_unix.h"
#include "std/native/process_info.h"
#include "std/native/string_array.h"

namespace Quorvel::Native {

namespace {

// Gathers what /proc tells about a process and turns it into times, a liveness code or an
// allocated ProcessInfo. The per-process times go through ReadStatTime, which reads and parses the
// stat file afresh on each call and picks one tick count; the epoch variant adds the boot time
// from /proc/stat. ReadProcessInfo takes the start time before and after its other reads, because
// a pid alone does not identify a process over time.
enum class StatTime { User, System, Start };

// One time of /proc/<pid>/stat in milliseconds, or -1.
int64_t ReadStatTime(int32_t pid, StatTime which)
{
    char path[kProcPathSize];
    if (!FormatProcPath(path, "/proc/%d/stat", pid)) {
        return -1;
    }
    size_t size = 0;
    char* data = ReadProcFile(path, &size);
    if (data == nullptr) {
        return -1;
    }
    ProcStatTimes times;
    bool parsed = ParseProcStat(data, size, &times);
    // The parsed times are plain numbers, so the text can go before the outcome is checked, and
    // both paths free it.
    free(data);
    if (!parsed) {
        return -1;
    }
    uint64_t ticks = which == StatTime::User ? times.userTicks
        : which == StatTime::System          ? times.systemTicks
                                             : times.startTicks;
    // sysconf gives the ticks per second; at 100, one tick stands for 10 ms.
    return TicksToMilliseconds(ticks, sysconf(_SC_CLK_TCK));
}

// The boot time in seconds since the epoch, or -1.
int64_t ReadBootTime()
{
    size_t size = 0;
    char* data = ReadProcFile("/proc/stat", &size);
    if (data == nullptr) {
        return -1;
    }
    int64_t seconds = -1;
    if (!ParseBootTime(data, size, &seconds)) {
        // Whatever a failed parse left here is replaced, so that the caller can rely on -1.
        seconds = -1;
    }
    free(data);
    return seconds;
}

// The parts of a NUL-separated /proc file: the command line, or the environment entries.
CommandLine ReadCommandLine(int32_t pid)
{
    char path[kProcPathSize];
    size_t size = 0;
    char* data = FormatProcPath(path, "/proc/%d/cmdline", pid) ? ReadProcFile(path, &size) : nullptr;
    CommandLine line;
    if (data != nullptr) {
        line = SplitCommandLine(data, size);
        free(data);
    }
    return line;
}

char** ReadEnvironment(int32_t pid)
{
    // /proc/<pid>/environ shows the environment as it was at exec, so changes this process made
    // later with setenv would not appear there.
    if (pid == getpid()) {
        return GetCurrentProcessEnvironment(pid);
    }
    char path[kProcPathSize];
    size_t size = 0;
    char* data = FormatProcPath(path, "/proc/%d/environ", pid) ? ReadProcFile(path, &size) : nullptr;
    if (data == nullptr) {
        return nullptr;
    }
    char** entries = NulEntriesToArray(data, size);
    free(data);
    return entries;
}

// The target of /proc/<pid>/cwd in a zero-filled buffer that always keeps its terminator.
char* ReadWorkingDirectory(int32_t pid)
{
    char path[kProcPathSize];
    if (!FormatProcPath(path, "/proc/%d/cwd", pid)) {
        return nullptr;
    }
    auto* target = static_cast<char*>(calloc(kProcPathSize, 1));
    // readlink adds no terminator, so the last byte is held back from it and stays zero; a longer
    // target is cut off.
    if (target != nullptr && readlink(path, target, kProcPathSize - 1) < 0) {
        free(target);
        target = nullptr;
    }
    return target;
}

} // namespace

ProcessInfo* ReadProcessInfo(int32_t pid, StartTimeReader startTime)
{
    int64_t before = startTime(pid);
    if (before == -1) {
        return nullptr;
    }
    auto* info = static_cast<ProcessInfo*>(calloc(1, sizeof(ProcessInfo)));
    if (info == nullptr) {
        return nullptr;
    }
    // The pointers in line pass to info, which owns them from here on. A part that cannot be read
    // does not fail the record.
    CommandLine line = ReadCommandLine(pid);
    info->command = line.command;
    info->arguments = line.arguments;
    info->commandLine = line.commandLine;
    info->environment = ReadEnvironment(pid);
    info->workingDirectory = ReadWorkingDirectory(pid);
    // A process that ended or whose id was taken by another meanwhile gives no record that
    // might mix two processes.
    int64_t after = startTime(pid);
    // For example, 5000 before and 7000 after means that the pid went to another process.
    if (after == -1 || after != before) {
        QV_OS_FreeProcessInfo(info);
        return nullptr;
    }
    return info;
}

} // namespace Quorvel::Native

int64_t QV_OS_GetStartTimeFromBoot(int32_t pid)
{
    return Quorvel::Native::ReadStatTime(pid, Quorvel::Native::StatTime::Start);
}

int64_t QV_OS_GetSystemTime(int32_t pid)
{
    return Quorvel::Native::ReadStatTime(pid, Quorvel::Native::StatTime::System);
}

int64_t QV_OS_GetUserTime(int32_t pid)
{
    return Quorvel::Native::ReadStatTime(pid, Quorvel::Native::StatTime::User);
}

int64_t QV_OS_GetStartTimeFromUnixEpoch(int32_t pid)
{
    int64_t bootSeconds = Quorvel::Native::ReadBootTime();
    int64_t start = QV_OS_GetStartTimeFromBoot(pid);
    // Failures are sorted out before the sum, where -1 would pass for a time. Boot at 1700000000 s
    // and a start of 5000 ms give 1700000005000.
    if (bootSeconds == -1 || start == -1 || start > INT64_MAX - bootSeconds * 1000) {
        return -1;
    }
    return bootSeconds * 1000 + start;
}

// expectedStart must come from QV_OS_GetStartTimeFromBoot, not from the epoch variant, since the
// two values are compared for equality.
int32_t QV_OS_GetProcessAliveStatus(int32_t pid, int64_t expectedStart)
{
    int64_t start = QV_OS_GetStartTimeFromBoot(pid);
    if (start == -1) {
        return -1;
    }
    // A start read as 0 matches whatever was expected. With 5000 read, an expected 5000 gives 0
    // and 7000 gives -2.
    if (expectedStart == 0 || start == expectedStart || start == 0) {
        return 0;
    }
    return -2;
}

ProcessInfo* QV_OS_GetProcessInfoByPid(int32_t pid)
{
    return Quorvel::Native::ReadProcessInfo(pid, QV_OS_GetStartTimeFromBoot);
}

void QV_OS_FreeProcessInfo(ProcessInfo* info)
{
    if (info == nullptr) {
        return;
    }
    // command is freed apart from the arrays, so it must be an allocation of its own and not point
    // into commandLine.
    free(info->command);
    free(info->workingDirectory);
    Quorvel::Native::FreeStringArray(info->commandLine);
    Quorvel::Native::FreeStringArray(info->arguments);
    Quorvel::Native::FreeStringArray(info->environment);
    free(info);
}

int32_t QV_OS_GetProcessHandle()
{
    return -1;
}

void QV_OS_CloseProcessHandle() {}
