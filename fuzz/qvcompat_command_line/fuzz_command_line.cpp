// Fuzzes qvcompat's command-line and environment parsing. The input is split at NUL bytes into
// fields; fields up to the first empty one are arguments, the rest environment entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qvcompat/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<const char*> argv = {"qvcompat"};
    std::vector<const char*> envp;
    bool inEnvironment = false;
    for (const auto& field : fields) {
        if (!inEnvironment && field.empty()) {
            inEnvironment = true;
            continue;
        }
        (inEnvironment ? envp : argv).push_back(field.c_str());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    QvComplienceChecker checker;
    int result = ParseArguments(static_cast<int>(argv.size() - 1), argv.data(), envp.data(), checker);
    if (result != PARSE_CONTINUE && result != PARSE_ERROR && result != PARSE_DONE) {
        __builtin_trap();
    }
    return 0;
}
