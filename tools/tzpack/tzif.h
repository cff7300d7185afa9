// A bounds-checked reader of TZif zone files (versions 1 to 4): the header, the 32-bit block of
// a version-1 file or the 64-bit block that follows it in later versions, and the footer rule.
// Every count is checked against the bytes there are and every index against its table, so
// any input gives a zone or a reason, never a read outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tzpack/tz_rule.h"

namespace Quorvel::TzPack {

struct TzifType {
    int32_t utoff; // seconds east of UTC
    bool isDst;
    uint8_t abbreviation; // index into TzifZone::abbreviations
};

struct TzifZone {
    int32_t version = 1;                  // 1..4
    std::vector<int64_t> transitions;     // ascending
    std::vector<uint8_t> transitionTypes; // one index into types per transition
    std::vector<TzifType> types;
    std::string abbreviations; // zero-terminated texts
    int32_t leapRecords = 0;
    std::string footer; // the rule text (version 2 and later), possibly empty
    bool hasRule = false;
    TzRule rule; // parsed footer when it is not empty
};

// Reads a whole TZif file; false with a reason when anything is out of place (bad magic or
// version, counts beyond the bytes, an index outside its table, transitions out of order, a
// missing or malformed footer, bytes left over).
bool ParseTzif(const uint8_t* data, size_t size, TzifZone* zone, std::string* error);

// The UTC offset in seconds at the instant (seconds since 1970 UTC): before the first
// transition type 0, after the last the footer rule when there is one, else the type of the
// transition in force.
int32_t UtoffAt(const TzifZone& zone, int64_t instant);

} // namespace Quorvel::TzPack
