// Temporary directories: a name from the process id and a counter, taken only if it is new.
#include "tests/support/temp_dir.h"

#include <atomic>
#include <stdexcept>

#include "tests/support/file_text.h"

#if defined(_WIN32)
#include <process.h>
// Gives each object a directory of its own, fills it on request and removes it with the object.
// The process id keeps test programs running together apart, and a counter shared by the objects
// of one program keeps their names apart. TempInput builds on this with one file held open.
#define QV_GETPID _getpid
#else
#include <unistd.h>
#define QV_GETPID getpid
#endif

namespace QvTest {

TempDir::TempDir()
{
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string prefix = "qv-test-" + std::to_string(QV_GETPID()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path candidate = base / (prefix + std::to_string(serial++));
        // A false result means that the directory already exists, perhaps left by an earlier
        // process with the same id, so the next serial number is tried.
        if (std::filesystem::create_directory(candidate)) {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& text) const
{
    std::filesystem::path p = path / relative;
    std::filesystem::create_directories(p.parent_path());
    WriteFile(p.string(), text);
    return p.string();
}

std::string TempDir::Sub(const std::string& relative) const
{
    std::filesystem::create_directories(path / relative);
    return (path / relative).string();
}

std::string TempDir::Real() const
{
    return std::filesystem::canonical(path).string();
}

TempInput::TempInput(const std::string& contents)
{
    const std::string file = dir_.Write("input", contents);
    stream_ = std::fopen(file.c_str(), "r");
    if (stream_ == nullptr) {
        throw std::runtime_error("cannot open " + file);
    }
}

TempInput::~TempInput()
{
    // This body runs before dir_ is destroyed, so the file is closed before its directory is
    // removed.
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
}

} // namespace QvTest
