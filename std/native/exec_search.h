// The command search of a child start, done by the parent before the child exists: the child
// shares the parent's memory until it executes, so it neither allocates nor sets `environ`; it
// tries the prepared paths in order with execve.
#pragma once

namespace Quorvel::Native {

// The value of env's first PATH entry (env may be null), or the C library's default search
// path when there is none.
const char* SearchPathOf(char* const* env);

// The paths to try for command, in order, null-closed, in one malloc'd block (one free()): the
// command itself when it holds a '/'; otherwise each entry of env's search path with "/" and the
// command after it, an empty entry giving the command alone (the working directory). Entries
// whose path would not fit PATH_MAX are left out. When the list is empty, *unfound is the error
// to report (ENOENT; ENAMETOOLONG for a name beyond NAME_MAX); it is ENOENT otherwise. Null with
// errno ENOMEM.
char** SearchCandidates(const char* command, char* const* env, int* unfound);

// {"/bin/sh", null, argv[1], ..., null} in one malloc'd array over argv's strings: the shell's
// arguments for a file whose format the kernel does not know; slot 1 is the child's to fill
// with the file's path. Null with errno ENOMEM.
char** ShellArgv(char* const* argv);

} // namespace Quorvel::Native
