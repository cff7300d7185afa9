// Command-line arguments: argv as the runtime's constructor saw it, else /proc/self/cmdline.
#include "platform/runtime/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/runtime/vcc_entry_points.h"

namespace VorneRuntime {

namespace {

// Texts and the null-terminated list over them, kept for the process.
struct KeptArgs {
    std::vector<std::string> texts;
    std::vector<char*> list;
};

KeptArgs* gConstructorArgs = nullptr;

// Its own copies of the texts: the program may change its argv afterwards (test frameworks
// remove their flags from it in place).
KeptArgs* KeepCopy(std::vector<std::string> texts)
{
    auto* kept = new KeptArgs{std::move(texts), {}};
    for (std::string& text : kept->texts) {
        kept->list.push_back(text.data());
    }
    kept->list.push_back(nullptr);
    return kept;
}

// glibc calls constructors of shared objects and programs with (argc, argv, envp).
__attribute__((constructor)) void KeepArgv(int argc, char** argv, char**)
{
    if (argv == nullptr || argc <= 0) {
        return;
    }
    std::vector<std::string> texts;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        texts.emplace_back(argv[i]);
    }
    gConstructorArgs = KeepCopy(std::move(texts));
}

std::string ReadAll(const char* path)
{
    std::string text;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

} // namespace

char** CommandLineArgsFromProc()
{
    static KeptArgs* args = [] {
        std::string text = ReadAll("/proc/self/cmdline");
        return KeepCopy(ParseCommandLine(text.data(), text.size()));
    }();
    return args->list.data();
}

std::vector<std::string> ParseCommandLine(const char* bytes, size_t length)
{
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\0') {
            args.emplace_back(bytes + start, i - start);
            start = i + 1;
        }
    }
    if (start < length) {
        args.emplace_back(bytes + start, length - start);
    }
    return args;
}

char** CommandLineArgs()
{
    return gConstructorArgs != nullptr ? gConstructorArgs->list.data() : CommandLineArgsFromProc();
}

} // namespace VorneRuntime

void* QV_VRT_GetCommandLineArgs()
{
    return VorneRuntime::CommandLineArgs();
}
