// Output to a descriptor and flushes of the C library's standard streams.
#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

#include "std/native/console.h"

namespace {

// Writes every byte unless the descriptor fails: interrupted writes are repeated, short writes
// continue after what was written, and a descriptor in non-blocking mode is waited for.
void WriteAll(int fd, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
                return;
            }
        } else {
            return;
        }
    }
}

} // namespace

void QV_CONSOLE_Write(int32_t fd, const uint8_t* buf, int64_t len, bool addNewline)
{
    if (buf != nullptr && len > 0) {
        WriteAll(fd, buf, static_cast<size_t>(len));
    }
    if (addNewline) {
        static const uint8_t newline = '\n';
        WriteAll(fd, &newline, 1);
    }
}

int QV_CONSOLE_Flush(int32_t stream)
{
    return fflush(stream == 1 ? stdout : stderr);
}
