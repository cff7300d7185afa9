// Fuzz target: ParseCommandLine. The arguments joined with a NUL after each give the input back
// (with a NUL added when the input did not end with one), and no argument holds a NUL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (const std::string& arg : VorneRuntime::ParseCommandLine(input.data(), input.size())) {
        if (arg.find('\0') != std::string::npos) {
            __builtin_trap();
        }
        joined += arg;
        joined += '\0';
    }
    const std::string expected = input.empty() || input.back() == '\0' ? input : input + '\0';
    if (joined != expected) {
        __builtin_trap();
    }
    return 0;
}
