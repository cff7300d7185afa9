// Streams for the input tests: a temporary file holding given bytes, and standard input fed
// through a pipe.
#pragma once

#include <cstdio>
#include <string>

namespace EdgeguardTest {

// A temporary file with the given contents, open for reading (text mode).
class TempInput {
public:
    explicit TempInput(const std::string& contents);
    ~TempInput();
    TempInput(const TempInput&) = delete;
    TempInput& operator=(const TempInput&) = delete;
    FILE* stream() const { return stream_; }

private:
    std::string path_;
    FILE* stream_ = nullptr;
};

// Replaces standard input with the read end of a pipe that holds `bytes` and is closed for
// writing. The stdin stream is reopened first, so its buffer, end-of-file flag and byte/wide
// orientation start afresh. `text` selects the Windows text mode (needed by wide reads).
void FeedStdin(const std::string& bytes, bool text = false);

} // namespace EdgeguardTest
