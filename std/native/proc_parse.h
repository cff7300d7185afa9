// Pure parsers of what /proc files hold: the times of a /proc/<pid>/stat line, the boot time of
// /proc/stat, and NUL-separated entries (command lines, environments). The bytes come from other
// processes (process names, arguments), so nothing here trusts them: every read is bounded by
// size, no terminator is assumed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quorvel::Native {

// Fields 14 (user time), 15 (system time) and 22 (start time after boot), in clock ticks.
struct ProcStatTimes {
    uint64_t userTicks = 0;
    uint64_t systemTicks = 0;
    uint64_t startTicks = 0;
};

// The fields after the last ')' (the process name before it may hold blanks and ')'): the state
// and then integers up to field 22. False when any of them is missing or malformed.
bool ParseProcStat(const char* data, size_t size, ProcStatTimes* times);

// Seconds of the line "btime <seconds>" of /proc/stat; false when there is none or it does not
// parse. The value is at most INT64_MAX / 1000, so that it converts to milliseconds.
bool ParseBootTime(const char* data, size_t size, int64_t* seconds);

// (double)ticks / ticksPerSecond * 1000, truncated; -1 when ticksPerSecond is not positive or
// the result does not fit.
int64_t TicksToMilliseconds(uint64_t ticks, long ticksPerSecond);

// The entry that starts at *pos when a zero byte closes it and it is not empty: true, with the
// entry's offset and length, and *pos moved past its zero byte. False at an empty entry, at the
// end, or when the data ends before a zero byte (an unclosed entry is dropped).
bool NextNulEntry(const char* data, size_t size, size_t* pos, size_t* offset, size_t* length);

// The closed, non-empty entries from the start up to the first empty one, as a malloc'd string
// array closed by a null element; null when memory runs out.
char** NulEntriesToArray(const char* data, size_t size);

// A command line split into its strings, all malloc'd (release with FreeCommandLine).
struct CommandLine {
    char* command = nullptr;      // the first string
    char** arguments = nullptr;   // the strings after the first, null-closed
    char** commandLine = nullptr; // all strings, null-closed
};

// Splits data that starts with a non-zero byte and ends with a zero byte, one string per zero
// byte (empty strings included). Other data, or memory running out, leaves the fields null
// (command may be set while the arrays are null).
CommandLine SplitCommandLine(const char* data, size_t size);
void FreeCommandLine(CommandLine* line);

} // namespace Quorvel::Native
