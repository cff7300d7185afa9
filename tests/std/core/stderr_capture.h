// What the code under test writes to file descriptor 2, byte for byte.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace StdCoreTests {

// Runs f with standard error redirected to a temporary file; the bytes written meanwhile.
template <typename F>
std::string CapturedStderr(F&& f)
{
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(sink), 2);
    struct Restore {
        int saved;
        ~Restore()
        {
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
        }
    };
    {
        Restore restore{saved};
        f();
    }
    std::string bytes;
    std::rewind(sink);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) {
        bytes.append(buffer, n);
    }
    std::fclose(sink);
    return bytes;
}

} // namespace StdCoreTests
