// Lookup in the packed time-zone file.
#include "std/native/tz_index.h"

#include <cstdlib>

namespace Quorvel::Native {
namespace {

uint32_t BigEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
        static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

} // namespace

bool TzIdEquals(const uint8_t* entryId, const char* id)
{
    for (size_t i = 0; i < kTzIdSize; ++i) {
        if (entryId[i] != static_cast<uint8_t>(id[i])) {
            return false;
        }
        if (id[i] == '\0') {
            return true;
        }
    }
    return id[kTzIdSize] == '\0';
}

bool FindTzEntry(const TzSource& source, const char* id, TzSpan* span)
{
    uint8_t header[kTzHeaderSize];
    if (!source.readAt(source.context, 0, header, sizeof header)) {
        return false;
    }
    uint64_t dataOffset = BigEndian32(header + kTzDataOffsetAt);
    // Every entry that ends at or before dataOffset is searched, the last one of a dense index too.
    for (uint64_t at = kTzHeaderSize; at + kTzEntrySize <= dataOffset; at += kTzEntrySize) {
        uint8_t entry[kTzEntrySize];
        if (!source.readAt(source.context, at, entry, sizeof entry)) {
            return false;
        }
        if (!TzIdEquals(entry, id)) {
            continue;
        }
        uint64_t start = dataOffset + BigEndian32(entry + kTzIdSize);
        uint32_t length = BigEndian32(entry + kTzIdSize + 4);
        if (start > source.size || length > source.size - start) {
            return false;
        }
        *span = {start, length};
        return true;
    }
    return false;
}

uint8_t* ReadTzData(const TzSource& source, const char* id, int64_t* outSize)
{
    TzSpan span{};
    if (!FindTzEntry(source, id, &span)) {
        return nullptr;
    }
    // An empty zone still gets a buffer of its own, so that null only ever means failure.
    auto* data = static_cast<uint8_t*>(malloc(span.length == 0 ? 1 : span.length));
    if (data == nullptr) {
        return nullptr;
    }
    if (span.length > 0 && !source.readAt(source.context, span.start, data, span.length)) {
        free(data);
        return nullptr;
    }
    *outSize = static_cast<int64_t>(span.length);
    return data;
}

} // namespace Quorvel::Native
