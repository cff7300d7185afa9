// Temporary directories and files for tests, removed with everything in them when they go.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace QvTest {

// A fresh directory below the system's temporary directory.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes a file below the directory (creating subdirectories) and gives its path.
    std::string Write(const std::string& relative, const std::string& text) const;
    // Creates a subdirectory (and its parents) and gives its path.
    std::string Sub(const std::string& relative) const;
    // The directory's path with every link resolved.
    std::string Real() const;

    std::filesystem::path path;
};

// A temporary file holding the given bytes, open for reading in text mode.
class TempInput {
public:
    explicit TempInput(const std::string& contents);
    ~TempInput();
    TempInput(const TempInput&) = delete;
    TempInput& operator=(const TempInput&) = delete;
    FILE* stream() const { return stream_; }

private:
    TempDir dir_;
    FILE* stream_ = nullptr;
};

} // namespace QvTest
