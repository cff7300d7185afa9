// Fuzzer of the TZif reader: the input sits in an exact-size allocation so that any read past
// its size is caught; a zone that reads must answer the offset at any instant.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/tzpack/tzif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(malloc(size == 0 ? 1 : size));
    if (size > 0) {
        memcpy(bytes, data, size);
    }
    Quorvel::TzPack::TzifZone zone;
    std::string error;
    if (Quorvel::TzPack::ParseTzif(bytes, size, &zone, &error)) {
        for (int64_t instant : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{1700000000}, INT64_MAX}) {
            Quorvel::TzPack::UtoffAt(zone, instant);
        }
        for (int64_t instant : zone.transitions) {
            Quorvel::TzPack::UtoffAt(zone, instant);
        }
    } else if (error.empty()) {
        abort();
    }
    // The footer rules on their own, from the same bytes.
    Quorvel::TzPack::TzRule rule;
    if (Quorvel::TzPack::ParseTzRule(std::string(reinterpret_cast<const char*>(bytes), size), &rule, &error)) {
        Quorvel::TzPack::RuleUtoffAt(rule, size > 8 ? static_cast<int64_t>(bytes[0]) << 56 : 0);
    }
    free(bytes);
    return 0;
}
