// Standard streams in tests: what a piece of code writes to standard output and standard error,
// and standard input fed from given bytes.
#pragma once

#include <functional>
#include <string>

namespace QvTest {

struct Captured {
    std::string out;
    std::string err;
};

// Runs `write` with standard output and standard error redirected (every C stream is flushed
// before and after); gives the bytes that reached each.
Captured CaptureOutput(const std::function<void()>& write);

// Replaces standard input with the read end of a pipe that holds `bytes` and is closed for
// writing. The stdin stream is reopened first, so its buffer, end-of-file flag and byte/wide
// orientation start afresh. `text` selects the Windows text mode (needed by wide reads).
void FeedStdin(const std::string& bytes, bool text = false);

} // namespace QvTest
