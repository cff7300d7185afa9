// Console and terminal natives of std.core: line input, output to a descriptor, stream flushes,
// the terminal's size and the ANSI switches. Linked into libquorvel-std-core.so.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"
#include "std/native/structure_string.h"

// One line of standard input, its line feed included (none when input ended or the size limit
// was reached first); null at end of input with nothing read or when memory runs out. The
// caller frees buffer, then the record.
QV_STD_NATIVE_API StructureString* QV_CONSOLE_Readline();
// Clears standard input's end-of-file and error indicators.
QV_STD_NATIVE_API void QV_CONSOLE_ClearstdInerr();
// Writes len bytes (and then a line feed when addNewline) to fd, all of them unless the
// descriptor fails. Nothing is reported.
QV_STD_NATIVE_API void QV_CONSOLE_Write(int32_t fd, const uint8_t* buf, int64_t len, bool addNewline);
// fflush of standard output for 1, of standard error otherwise: 0 or EOF.
QV_STD_NATIVE_API int QV_CONSOLE_Flush(int32_t stream);

// Columns and rows of the terminal on descriptor 1, or 0 when it is none.
QV_STD_NATIVE_API int64_t GetTerminalWidth();
QV_STD_NATIVE_API int64_t GetTerminalHeight();
// Terminals on Linux take escape sequences as they are: true, nothing changes.
QV_STD_NATIVE_API bool EnableANSITerminal();
QV_STD_NATIVE_API void DisableANSITerminal();
