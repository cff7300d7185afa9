// Facts about processes from /proc: times, liveness, command line, environment and working
// directory. Times are milliseconds, -1 when they cannot be read.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

// A process as read from /proc; every field may be null (that part could not be read). Owned
// by the caller, released with QV_OS_FreeProcessInfo.
struct ProcessInfo {
    char* command;          // argv[0]
    char** commandLine;     // {argv[0], argv[1], ..., null}
    char** arguments;       // {argv[1], ..., null}
    char* workingDirectory; // 4096-byte buffer, zero-terminated
    char** environment;     // {"name=value", ..., null}
};

// Start time after boot, processor time in the kernel and in user mode.
QV_STD_NATIVE_API int64_t QV_OS_GetStartTimeFromBoot(int32_t pid);
QV_STD_NATIVE_API int64_t QV_OS_GetSystemTime(int32_t pid);
QV_STD_NATIVE_API int64_t QV_OS_GetUserTime(int32_t pid);
// Start time in milliseconds since the Unix epoch.
QV_STD_NATIVE_API int64_t QV_OS_GetStartTimeFromUnixEpoch(int32_t pid);
// 0 alive (and, when expectedStart is not 0, started then), -1 no such process, -2 the id now
// names a process started at another time.
QV_STD_NATIVE_API int32_t QV_OS_GetProcessAliveStatus(int32_t pid, int64_t expectedStart);
// Null when the process does not exist, ended or was replaced while it was read.
QV_STD_NATIVE_API ProcessInfo* QV_OS_GetProcessInfoByPid(int32_t pid);
QV_STD_NATIVE_API void QV_OS_FreeProcessInfo(ProcessInfo* info);
// Processes have no handles on Linux: -1, and nothing to close.
QV_STD_NATIVE_API int32_t QV_OS_GetProcessHandle();
QV_STD_NATIVE_API void QV_OS_CloseProcessHandle();
