// Whole-file reads of /proc files.
#include "std/native/proc_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "edgeguard/edgeguard.h"

namespace Quorvel::Native {

namespace {

// Builds a path for a process id and reads a file to its end into a heap buffer that doubles as it
// fills. The byte count is the only measure of the content, as no terminator is added.
constexpr size_t kFirstCapacity = 4096;
// Environments and command lines are bounded by the kernel's argument limit far below this.
constexpr size_t kLargestFile = size_t{1} << 30;

} // namespace

bool FormatProcPath(char (&path)[kProcPathSize], const char* format, int32_t pid)
{
    for (char& c : path) {
        c = '\0';
    }
    return sprintf_s(path, kProcPathSize, format, pid) >= 0;
}

char* ReadProcFile(const char* path, size_t* size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    // This exit leaves *size unwritten; every later one sets it.
    if (fd < 0) {
        return nullptr;
    }
    size_t capacity = kFirstCapacity;
    auto* data = static_cast<char*>(malloc(capacity));
    size_t used = 0;
    while (data != nullptr) {
        // Growth comes before the read, because a read of zero bytes returns 0 and would pass for
        // end of file.
        if (used == capacity) {
            char* grown = capacity < kLargestFile ? static_cast<char*>(realloc(data, capacity * 2)) : nullptr;
            if (grown == nullptr) {
                free(data);
                data = nullptr;
                break;
            }
            data = grown;
            capacity *= 2;
        }
        ssize_t got = read(fd, data + used, capacity - used);
        if (got > 0) {
            used += static_cast<size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            // Clearing data ends the loop; EINTR keeps it and reads again.
            free(data);
            data = nullptr;
        }
    }
    close(fd);
    *size = used;
    return data;
}

} // namespace Quorvel::Native
