// Packing zones into the packed time-zone file that the time natives read
// (std/native/tz_index.h): a 24-byte header ("QVTZ", the data's release text, dataOffset,
// the zone count), the index of 48-byte entries in the order given, then each zone's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::TzPack {

struct ZoneBlob {
    std::string id; // 1 to 40 bytes, no zero byte
    std::vector<uint8_t> data;
};

// The file's bytes; false with a reason for a bad id, a repeated id, a release text longer than
// 12 bytes or a file that would outgrow the 32-bit offsets.
bool PackZones(const std::string& release, const std::vector<ZoneBlob>& zones, std::vector<uint8_t>* out,
               std::string* error);

} // namespace Quorvel::TzPack
