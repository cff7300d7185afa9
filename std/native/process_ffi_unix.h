// Child processes on Linux: start with pipes or given descriptors, wait, terminate, the pipe
// descriptors' reads, writes and closes, and facts about the calling process.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

// What to start. Filled by the caller; the strings stay the caller's.
struct ProcessStartInfo {
    char* command; // program; a name without a slash is searched in PATH
    char** argv;   // argc strings, argv[0] included
    int32_t argc;
    char* cwd;   // working directory of the child, or null for the parent's
    char** envp; // envc "name=value" strings, or null for the parent's environment
    int32_t envc;
    // -1: a new pipe; otherwise the descriptor that becomes the child's stream
    int32_t stdinFd;
    int32_t stdoutFd;
    int32_t stderrFd;
};

// Outcome of a start, owned by the caller (QV_OS_FreeProcessRtnData).
struct ProcessRtnData {
    int32_t pid;        // the child, or -1 when none was created
    int32_t stdinFd;    // parent's write end of the child's input pipe, or -1
    int32_t stdoutFd;   // parent's read end of the child's output pipe, or -1
    int32_t stderrFd;   // parent's read end of the child's error pipe, or -1
    int32_t errorCode;  // 0 when the program runs, otherwise the error number
    char* errorMessage; // 200-byte buffer with the C library's text for errorCode, or null
};

QV_STD_NATIVE_API ProcessStartInfo* QV_OS_CreateProcessStartInfo();
QV_STD_NATIVE_API void QV_OS_FreeProcessStartInfo(ProcessStartInfo* info);
// Null only when the result cannot be allocated. A child whose program could not be executed
// exists (pid set, errorCode non-zero) and must still be waited for.
QV_STD_NATIVE_API ProcessRtnData* QV_OS_StartProcess(const ProcessStartInfo* info);
QV_STD_NATIVE_API void QV_OS_FreeProcessRtnData(ProcessRtnData* data);

// Exit code, or the signal number that ended the child, or -1.
QV_STD_NATIVE_API int64_t QV_OS_WaitSubProcessExit(int32_t pid);
// SIGKILL when force, SIGTERM otherwise: kill's result.
QV_STD_NATIVE_API int QV_OS_Terminate(int32_t pid, bool force);
QV_STD_NATIVE_API int32_t QV_OS_GetCurrentPid();
// Home directory of the real user, valid until the calling thread's next call; not to be freed.
QV_STD_NATIVE_API char* QV_OS_HomeDir();

// One read(): bytes read, 0 at end of file, -1 on error.
QV_STD_NATIVE_API int64_t QV_OS_FileRead(int32_t fd, uint8_t* buf, int64_t size);
// True when every byte was written; an interrupted write ends it.
QV_STD_NATIVE_API bool QV_OS_FileWrite(int32_t fd, const uint8_t* buf, int64_t size);
QV_STD_NATIVE_API int64_t QV_OS_CloseFile(int32_t fd);

// Copy of the calling process's environment when pid is its own id; null otherwise.
QV_STD_NATIVE_API char** GetCurrentProcessEnvironment(int32_t pid);
// Frees a null-closed array of malloc'd strings and the array.
QV_STD_NATIVE_API void FreeTwoDimensionalArray(char** array);
