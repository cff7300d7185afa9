// Fuzzer of the NUL-separated entry reader and the command-line split: every string handed
// back must be a whole entry of the input, and the arrays are freed again (leaks are findings).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "std/native/proc_parse.h"
#include "std/native/string_array.h"

namespace {

// Each string is an entry of the input followed by its zero byte, so it is shorter than it.
void CheckStrings(char** array, size_t size)
{
    for (char** s = array; s != nullptr && *s != nullptr; ++s) {
        if (strlen(*s) >= size) {
            abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* bytes = static_cast<char*>(malloc(size == 0 ? 1 : size));
    if (size > 0) {
        memcpy(bytes, data, size);
    }
    size_t entries = 0;
    size_t offset;
    size_t length;
    for (size_t pos = 0; Quorvel::Native::NextNulEntry(bytes, size, &pos, &offset, &length); ++entries) {
        if (offset + length >= size || bytes[offset + length] != '\0' || length == 0) {
            abort();
        }
    }
    char** array = Quorvel::Native::NulEntriesToArray(bytes, size);
    CheckStrings(array, size);
    Quorvel::Native::FreeStringArray(array);

    Quorvel::Native::CommandLine line = Quorvel::Native::SplitCommandLine(bytes, size);
    CheckStrings(line.arguments, size);
    CheckStrings(line.commandLine, size);
    Quorvel::Native::FreeCommandLine(&line);
    free(bytes);
    return 0;
}
