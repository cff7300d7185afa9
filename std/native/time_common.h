// Time natives of the standard library's time package: the data of one zone from the system's
// packed time-zone file, the local offset from UTC, and the file helpers the package reads zone
// files by path with. Length-given paths are 1 to 4096 bytes without a terminator.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

// Where the system keeps its packed time-zone file.
inline constexpr const char* QV_TIME_TZDATA_PATH = "/system/etc/zoneinfo/tzdata";

// A malloc'd copy of the zone's data (the caller frees it), its length in *outSize; null when
// the id is not in the file or on any error (outSize untouched). The id is looked up in the
// file's index, never turned into a path.
QV_STD_NATIVE_API uint8_t* QV_TIME_GetTzDataById(const char* tzId, int64_t* outSize);
// The local offset from UTC now, in minutes (truncated toward zero); 0 when it is unknown.
QV_STD_NATIVE_API int64_t QV_TIME_GetLocalTimeOffset();
// realpath(path, null): malloc'd, freed by the caller; null on failure.
QV_STD_NATIVE_API char* QV_TIME_GetRealPath(const char* path);
// The size of the regular file the path names (links followed); -1 otherwise.
QV_STD_NATIVE_API int64_t QV_TIME_GetFileSize(const uint8_t* path, int64_t pathLen);
// One fread of at most len bytes of the file into buf: the count read; -1 on error.
QV_STD_NATIVE_API int64_t QV_TIME_ReadAllBytesFromFile(const uint8_t* path, int64_t pathLen, uint8_t* buf, int64_t len);

namespace Quorvel::Native {

// QV_TIME_GetTzDataById on the packed file at path.
uint8_t* GetTzDataByIdFrom(const char* path, const char* tzId, int64_t* outSize);

} // namespace Quorvel::Native
