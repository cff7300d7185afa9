// The packed time-zone file: a 24-byte header whose big-endian word at 16 is dataOffset, then
// 48-byte index entries up to dataOffset, then the zones' data. An entry is a 40-byte zone id
// (zero-terminated unless it fills all 40 bytes), the offset of the zone's data from dataOffset
// and its length (big-endian words). The lookup trusts none of it: every read is checked, and
// an entry whose data would lie past the end of the file is no zone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quorvel::Native {

inline constexpr uint64_t kTzHeaderSize = 24;
inline constexpr uint64_t kTzDataOffsetAt = 16;
inline constexpr uint64_t kTzEntrySize = 48;
inline constexpr size_t kTzIdSize = 40;

// Where the bytes come from: readAt reads exactly `size` bytes at `offset` (false otherwise);
// `size` is the whole file's.
struct TzSource {
    bool (*readAt)(void* context, uint64_t offset, void* into, size_t size);
    void* context;
    uint64_t size;
};

struct TzSpan {
    uint64_t start; // from the start of the file
    uint32_t length;
};

// The entry's id equals id, compared within the entry's 40 bytes: an id that fills them has no
// terminator there and matches a text of exactly those 40 bytes.
bool TzIdEquals(const uint8_t* entryId, const char* id);

// Searches the index for id. False when it is not there, the header or the index is cut short,
// or the matching entry's data does not lie within the file.
bool FindTzEntry(const TzSource& source, const char* id, TzSpan* span);

// A malloc'd copy of the zone's data with its length in *outSize (untouched on failure); null
// when FindTzEntry fails or the data cannot be read or allocated.
uint8_t* ReadTzData(const TzSource& source, const char* id, int64_t* outSize);

} // namespace Quorvel::Native
