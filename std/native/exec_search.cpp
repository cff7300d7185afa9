// The command search of a child start.
#include "std/native/exec_search.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace Quorvel::Native {

namespace {

// A writable array, since the argument slots that point to it are char*, not const char*.
char g_shell[] = "/bin/sh";

// Built once, on first use; the static string keeps the returned pointer valid for later callers.
const char* DefaultSearchPath()
{
    static const std::string path = [] {
        size_t size = confstr(_CS_PATH, nullptr, 0);
        std::string value(size, '\0');
        if (size == 0 || confstr(_CS_PATH, value.data(), size) != size) {
            return std::string("/bin:/usr/bin");
        }
        // The size confstr reports counts the terminating zero, which the string must not hold as
        // a character.
        value.resize(size - 1);
        return value;
    }();
    return path.c_str();
}

// Calls visit(entry, length) for each ':'-separated entry of list, empty ones included.
template <typename Visit>
void ForEachEntry(const char* list, Visit visit)
{
    // The loop's increment steps over the ':' that entry was left on. "a::b" visits "a", "" and
    // "b"; an empty list still visits one empty entry.
    for (const char* entry = list;; ++entry) {
        const char* end = strchrnul(entry, ':');
        visit(entry, static_cast<size_t>(end - entry));
        if (*end == '\0') {
            return;
        }
        entry = end;
    }
}

// The length of the path for a directory entry of `length` bytes ("dir/command", or the command
// alone for an empty entry).
size_t CandidateLength(size_t length, size_t commandLength)
{
    return length == 0 ? commandLength : length + 1 + commandLength;
}

} // namespace

const char* SearchPathOf(char* const* env)
{
    for (char* const* entry = env; entry != nullptr && *entry != nullptr; ++entry) {
        if (strncmp(*entry, "PATH=", 5) == 0) {
            // Points into env's own string, so it lives only as long as that entry does. "PATH="
            // gives an empty list, not the default path.
            return *entry + 5;
        }
    }
    return DefaultSearchPath();
}

char** SearchCandidates(const char* command, char* const* env, int* unfound)
{
    *unfound = ENOENT;
    const size_t commandLength = strlen(command);
    const bool direct = strchr(command, '/') != nullptr;
    const char* searchPath = direct ? "" : SearchPathOf(env);
    if (!direct && commandLength > NAME_MAX) {
        *unfound = ENAMETOOLONG;
    }
    const bool searched = !direct && commandLength > 0 && commandLength <= NAME_MAX;
    // Sizes first: the pointers, then the paths with their zero bytes, in one block.
    size_t count = 0;
    size_t bytes = 0;
    // Strictly less, because PATH_MAX includes the terminating zero.
    auto fits = [&](size_t length) { return CandidateLength(length, commandLength) < PATH_MAX; };
    if (direct) {
        count = 1;
        bytes = commandLength + 1;
    } else if (searched) {
        // This pass and the filling pass below must accept the same entries, or the paths would
        // overrun the block.
        ForEachEntry(searchPath, [&](const char*, size_t length) {
            if (fits(length)) {
                ++count;
                bytes += CandidateLength(length, commandLength) + 1;
            }
        });
    }
    // For "ls" with PATH "/bin:", the paths "/bin/ls" and "ls" take 8 + 3 bytes, after two
    // pointers and the closing null.
    auto** list = static_cast<char**>(malloc((count + 1) * sizeof(char*) + bytes));
    if (list == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    // The text follows the pointers because chars need no alignment.
    char* text = reinterpret_cast<char*>(list + count + 1);
    size_t next = 0;
    auto add = [&](const char* directory, size_t length) {
        list[next++] = text;
        if (length > 0) {
            memcpy(text, directory, length);
            text += length;
            *text++ = '/';
        }
        // The extra byte copies the command's terminating zero, which ends the path.
        memcpy(text, command, commandLength + 1);
        text += commandLength + 1;
    };
    if (direct) {
        add("", 0);
    } else if (searched) {
        ForEachEntry(searchPath, [&](const char* entry, size_t length) {
            if (fits(length)) {
                add(entry, length);
            }
        });
    }
    // Also closes an empty list, so a caller finds null in the first slot and reports *unfound.
    list[next] = nullptr;
    return list;
}

char** ShellArgv(char* const* argv)
{
    size_t argc = 0;
    while (argv[argc] != nullptr) {
        ++argc;
    }
    // The shell, the file, argv[1..] and the closing null.
    size_t size = 2 + (argc > 0 ? argc - 1 : 0) + 1;
    // Zero-filled, which supplies both the empty slot 1 and the closing null. Three arguments need
    // 5 slots; an empty argv needs 3.
    auto** shell = static_cast<char**>(calloc(size, sizeof(char*)));
    if (shell == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    shell[0] = g_shell;
    for (size_t i = 1; i < argc; ++i) {
        // Shifted by one to make room for the file's path; argv[0] is dropped. Only pointers are
        // copied, so argv's strings must outlive the array.
        shell[i + 1] = argv[i];
    }
    return shell;
}

} // namespace Quorvel::Native
