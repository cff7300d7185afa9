// Fuzzer of the packed time-zone lookup. Input: the zone id up to the first zero byte (at most
// 48 bytes), then the file. Both sit in exact-size allocations; a zone found must lie inside
// the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "std/native/tz_index.h"

namespace {

struct Memory {
    const uint8_t* bytes;
    size_t size;
};

bool ReadAtMemory(void* context, uint64_t offset, void* into, size_t size)
{
    const auto* memory = static_cast<const Memory*>(context);
    if (offset > memory->size || size > memory->size - offset) {
        return false;
    }
    memcpy(into, memory->bytes + offset, size);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t idLength = 0;
    while (idLength < size && idLength < 48 && data[idLength] != 0) {
        ++idLength;
    }
    size_t fileAt = idLength < size ? idLength + 1 : size;
    auto* id = static_cast<char*>(malloc(idLength + 1));
    memcpy(id, data, idLength);
    id[idLength] = '\0';
    size_t fileSize = size - fileAt;
    auto* file = static_cast<uint8_t*>(malloc(fileSize == 0 ? 1 : fileSize));
    if (fileSize > 0) {
        memcpy(file, data + fileAt, fileSize);
    }
    Memory memory{file, fileSize};
    Quorvel::Native::TzSource source{ReadAtMemory, &memory, fileSize};
    Quorvel::Native::TzSpan span{};
    if (Quorvel::Native::FindTzEntry(source, id, &span) &&
        (span.start > fileSize || span.length > fileSize - span.start)) {
        abort();
    }
    int64_t outSize = -1;
    uint8_t* zone = Quorvel::Native::ReadTzData(source, id, &outSize);
    if (zone != nullptr && (outSize < 0 || static_cast<uint64_t>(outSize) > fileSize)) {
        abort();
    }
    free(zone);
    free(file);
    free(id);
    return 0;
}
