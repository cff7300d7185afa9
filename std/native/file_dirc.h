// File kinds and the working directory.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

// lstat(path) succeeds and (st_mode & S_IFMT) equals mode.
QV_STD_NATIVE_API bool QV_OS_IsType(const char* path, int32_t mode);
// lstat(path) succeeds and the file is of the numbered kind: 1 regular file, 2 directory,
// 3 character device, 4 block device, 5 FIFO, 6 symbolic link, 7 socket; any other kind: false.
QV_STD_NATIVE_API bool QV_OS_IsTypeFunc(const char* path, int32_t kind);
// getcwd(null, 0): malloc'd, freed by the caller; null on failure.
QV_STD_NATIVE_API char* QV_OS_GetCwd();
