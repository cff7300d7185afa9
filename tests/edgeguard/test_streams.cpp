// Temporary input files and a piped standard input for the edgeguard tests.
#include "tests/edgeguard/test_streams.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define QV_PIPE(fds, text) _pipe(fds, 65536, (text) ? _O_TEXT : _O_BINARY)
#define QV_WRITE _write
#define QV_CLOSE _close
#define QV_DUP2 _dup2
#define QV_GETPID _getpid
#else
#include <unistd.h>
#define QV_PIPE(fds, text) pipe(fds)
#define QV_WRITE write
#define QV_CLOSE close
#define QV_DUP2 dup2
#define QV_GETPID getpid
#endif

namespace EdgeguardTest {

namespace {

std::string ScratchPath(const char* tag)
{
    static std::atomic<int> serial{0};
    auto dir = std::filesystem::temp_directory_path();
    return (dir / ("edgeguard-" + std::string(tag) + "-" + std::to_string(QV_GETPID()) + "-" +
                   std::to_string(serial++)))
        .string();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot create " + path);
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

} // namespace

TempInput::TempInput(const std::string& contents) : path_(ScratchPath("input"))
{
    WriteFile(path_, contents);
    stream_ = std::fopen(path_.c_str(), "r");
    if (stream_ == nullptr)
        throw std::runtime_error("cannot open " + path_);
}

TempInput::~TempInput()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    std::remove(path_.c_str());
}

void FeedStdin(const std::string& bytes, bool text)
{
    static const std::string scratch = [] {
        std::string path = ScratchPath("stdin");
        WriteFile(path, "");
        return path;
    }();
    if (std::freopen(scratch.c_str(), text ? "r" : "rb", stdin) == nullptr)
        throw std::runtime_error("cannot reopen stdin");
    int fds[2];
    if (QV_PIPE(fds, text) != 0)
        throw std::runtime_error("pipe failed");
    size_t done = 0;
    while (done < bytes.size()) {
        auto n = QV_WRITE(fds[1], bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        if (n <= 0)
            throw std::runtime_error("pipe write failed");
        done += static_cast<size_t>(n);
    }
    QV_CLOSE(fds[1]);
    if (QV_DUP2(fds[0], fileno(stdin)) < 0)
        throw std::runtime_error("dup2 failed");
    QV_CLOSE(fds[0]);
}

} // namespace EdgeguardTest
