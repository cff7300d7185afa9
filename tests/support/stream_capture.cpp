// Output capture through GoogleTest's stream redirection, and a piped standard input.
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
// Captures what a callback writes to the standard output streams, and replaces standard input with
// a pipe holding given bytes. The macros give the low-level calls one spelling on Windows and
// POSIX. Only the Windows pipe has a text mode, so the POSIX macro drops its second argument.
#define QV_PIPE(fds, text) _pipe(fds, 65536, (text) ? _O_TEXT : _O_BINARY)
#define QV_WRITE _write
#define QV_CLOSE _close
#define QV_DUP2 _dup2
#else
#include <unistd.h>
#define QV_PIPE(fds, text) pipe(fds)
#define QV_WRITE write
#define QV_CLOSE close
#define QV_DUP2 dup2
#endif

namespace QvTest {

Captured CaptureOutput(const std::function<void()>& write)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    write();
    Captured captured;
    captured.out = testing::internal::GetCapturedStdout();
    captured.err = testing::internal::GetCapturedStderr();
    return captured;
}

void FeedStdin(const std::string& bytes, bool text)
{
    // An empty file to reopen stdin on, kept for the whole process.
    static const TempDir scratchDir;
    static const std::string scratch = scratchDir.Write("stdin", "");
    if (std::freopen(scratch.c_str(), text ? "r" : "rb", stdin) == nullptr) {
        throw std::runtime_error("cannot reopen stdin");
    }
    int fds[2];
    if (QV_PIPE(fds, text) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // All bytes go in before anything reads them, so they have to fit in the pipe's buffer (65536
    // bytes requested on Windows).
    size_t done = 0;
    while (done < bytes.size()) {
        auto n = QV_WRITE(fds[1], bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        if (n <= 0) {
            throw std::runtime_error("pipe write failed");
        }
        done += static_cast<size_t>(n);
    }
    // With the write end closed, a reader of stdin meets end of file after the last byte instead
    // of waiting for more.
    QV_CLOSE(fds[1]);
    if (QV_DUP2(fds[0], fileno(stdin)) < 0) {
        throw std::runtime_error("dup2 failed");
    }
    QV_CLOSE(fds[0]);
}

} // namespace QvTest
