// Whole-file reads of /proc files, whose size is unknown until they are read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quorvel::Native {

// Size of the path buffers ("/proc/<pid>/...") and of the working-directory buffer.
constexpr size_t kProcPathSize = 4096;

// Formats "/proc/%d/<name>"-style paths into a zero-filled buffer; false when it does not fit.
bool FormatProcPath(char (&path)[kProcPathSize], const char* format, int32_t pid);

// The file's bytes in a malloc'd buffer (the caller frees it) and their count; null when the
// file cannot be opened or read, or memory runs out. An empty file gives a non-null buffer.
char* ReadProcFile(const char* path, size_t* size);

} // namespace Quorvel::Native
