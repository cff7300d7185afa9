// The program's command-line arguments. glibc passes argc, argv and envp to the constructors of
// every loaded object; the runtime keeps a copy of argv from its constructor, as it was at load time. Where nothing was
// passed (a C library that does not), they are read from /proc/self/cmdline.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace VorneRuntime {

// The arguments in /proc/<pid>/cmdline form: each ends with a NUL; bytes after the last NUL
// (a text cut short) make a last argument. An empty text has none.
std::vector<std::string> ParseCommandLine(const char* bytes, size_t length);

// The arguments read once from /proc/self/cmdline, kept for the process.
char** CommandLineArgsFromProc();
// The argv list the runtime hands out (never null; at least the terminating null).
char** CommandLineArgs();

} // namespace VorneRuntime
