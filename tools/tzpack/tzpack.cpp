// tzpack: packs chosen zones of a TZif zone database into the packed time-zone file.
//   tzpack [--zoneinfo DIR] --output FILE ZONE...
// Each zone is the file DIR/ZONE (default DIR /usr/share/zoneinfo), checked with the TZif reader
// before it is packed; the index is sorted by id. The release text comes from the first line
// of DIR/tzdata.zi ("# version 2025b") when there is one.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/tzpack/tz_pack.h"
#include "tools/tzpack/tzif.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tzpack [--zoneinfo DIR] --output FILE ZONE...\n");
    return 2;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string ReleaseOf(const std::string& dir)
{
    std::ifstream in(dir + "/tzdata.zi");
    std::string line;
    const std::string prefix = "# version ";
    if (std::getline(in, line) && line.compare(0, prefix.size(), prefix) == 0) {
        return line.substr(prefix.size(), 12);
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = "/usr/share/zoneinfo";
    std::string output;
    std::vector<std::string> ids;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--zoneinfo" || arg == "--output") && i + 1 < argc) {
            (arg == "--zoneinfo" ? dir : output) = argv[++i];
        } else if (arg.empty() || arg[0] == '-') {
            return Usage();
        } else {
            ids.push_back(arg);
        }
    }
    if (output.empty() || ids.empty()) {
        return Usage();
    }
    std::sort(ids.begin(), ids.end());
    std::vector<Quorvel::TzPack::ZoneBlob> zones;
    for (const std::string& id : ids) {
        Quorvel::TzPack::ZoneBlob zone{id, {}};
        Quorvel::TzPack::TzifZone parsed;
        std::string error;
        if (!ReadWhole(dir + "/" + id, &zone.data)) {
            std::fprintf(stderr, "tzpack: %s: cannot read %s/%s\n", id.c_str(), dir.c_str(), id.c_str());
            return 1;
        }
        if (!Quorvel::TzPack::ParseTzif(zone.data.data(), zone.data.size(), &parsed, &error)) {
            std::fprintf(stderr, "tzpack: %s: %s\n", id.c_str(), error.c_str());
            return 1;
        }
        zones.push_back(std::move(zone));
    }
    std::vector<uint8_t> packed;
    std::string error;
    if (!Quorvel::TzPack::PackZones(ReleaseOf(dir), zones, &packed, &error)) {
        std::fprintf(stderr, "tzpack: %s\n", error.c_str());
        return 1;
    }
    std::string partial = output + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "tzpack: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "tzpack: cannot rename %s to %s\n", partial.c_str(), output.c_str());
        return 1;
    }
    return 0;
}
