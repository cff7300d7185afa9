// Packing zones into the packed time-zone file.
#include "tools/tzpack/tz_pack.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "std/native/tz_index.h"

namespace Quorvel::TzPack {
namespace {

using Quorvel::Native::kTzDataOffsetAt;
using Quorvel::Native::kTzEntrySize;
using Quorvel::Native::kTzHeaderSize;
using Quorvel::Native::kTzIdSize;

// Builds the packed file in memory: PackZones first checks the release text and the zones while
// summing their sizes, then fills a zeroed header and index, and last appends the zone data. The
// caller's vector is assigned only at the end, so a failure leaves it as it was.
constexpr size_t kReleaseSize = 12;

// Overwrites four bytes in place, most significant first; the vector must already reach at + 4.
void PutBigEndian32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 24);
    out[at + 1] = static_cast<uint8_t>(value >> 16);
    out[at + 2] = static_cast<uint8_t>(value >> 8);
    out[at + 3] = static_cast<uint8_t>(value);
}

} // namespace

bool PackZones(const std::string& release, const std::vector<ZoneBlob>& zones, std::vector<uint8_t>* out,
               std::string* error)
{
    if (release.size() > kReleaseSize || release.find('\0') != std::string::npos) {
        *error = "release text longer than 12 bytes";
        return false;
    }
    std::set<std::string> seen;
    // Data starts right after the index: with a 24-byte header and 48-byte entries, two zones give
    // 24 + 96 = 120.
    uint64_t dataOffset = kTzHeaderSize + kTzEntrySize * zones.size();
    uint64_t total = dataOffset;
    for (const ZoneBlob& zone : zones) {
        if (zone.id.empty() || zone.id.size() > kTzIdSize || zone.id.find('\0') != std::string::npos) {
            *error = "zone id '" + zone.id + "' is not 1 to 40 bytes without a zero byte";
            return false;
        }
        if (!seen.insert(zone.id).second) {
            *error = "zone id '" + zone.id + "' given twice";
            return false;
        }
        total += zone.data.size();
    }
    // The total bounds each offset, each size and the zone count, so the casts to 32 bits below
    // lose nothing.
    if (total > UINT32_MAX) {
        *error = "the zones do not fit 32-bit offsets";
        return false;
    }
    // The zero fill also pads a release text or id shorter than its field.
    std::vector<uint8_t> bytes(static_cast<size_t>(dataOffset), 0);
    bytes[0] = 'Q';
    bytes[1] = 'V';
    bytes[2] = 'T';
    bytes[3] = 'Z';
    std::copy(release.begin(), release.end(), bytes.begin() + 4);
    PutBigEndian32(bytes, kTzDataOffsetAt, static_cast<uint32_t>(dataOffset));
    PutBigEndian32(bytes, kTzDataOffsetAt + 4, static_cast<uint32_t>(zones.size()));
    // Offsets count from the start of the data area, not of the file: zones of 100 and 50 bytes
    // get 0 and 100.
    uint64_t offset = 0;
    for (size_t i = 0; i < zones.size(); ++i) {
        size_t entry = static_cast<size_t>(kTzHeaderSize + kTzEntrySize * i);
        std::copy(zones[i].id.begin(), zones[i].id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(entry));
        PutBigEndian32(bytes, entry + kTzIdSize, static_cast<uint32_t>(offset));
        PutBigEndian32(bytes, entry + kTzIdSize + 4, static_cast<uint32_t>(zones[i].data.size()));
        offset += zones[i].data.size();
    }
    // Must append in the order of the index loop, or the stored offsets point at the wrong zone.
    for (const ZoneBlob& zone : zones) {
        bytes.insert(bytes.end(), zone.data.begin(), zone.data.end());
    }
    *out = std::move(bytes);
    return true;
}

} // namespace Quorvel::TzPack
