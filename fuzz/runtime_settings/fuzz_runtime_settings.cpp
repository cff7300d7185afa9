// Fuzz target: a size setting of the runtime (VRT_HEAP_SIZE, VRT_GC_THRESHOLD) through
// ParseSizeSetting. An accepted text is digits and at most one suffix, and its value is theirs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/runtime_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t value = 7;
    if (!VorneRuntime::ParseSizeSetting(text.c_str(), value)) {
        if (value != 7) {
            __builtin_trap(); // a refusal leaves the size alone
        }
        return 0;
    }
    const std::string digits = text.c_str(); // up to the first NUL, as the environment gives it
    const char last = digits.empty() ? '\0' : digits.back();
    const unsigned shift = last == 'K' ? 10 : last == 'M' ? 20 : last == 'G' ? 30 : 0;
    const std::string number = shift == 0 ? digits : digits.substr(0, digits.size() - 1);
    size_t expected = 0;
    for (char c : number) {
        if (c < '0' || c > '9') {
            __builtin_trap();
        }
        expected = expected * 10 + static_cast<size_t>(c - '0');
    }
    if (value == 0 || value != (expected << shift) || (value >> shift) != expected) {
        __builtin_trap();
    }
    return 0;
}
