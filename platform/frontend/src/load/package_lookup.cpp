// The lookup of imported packages' interface files.
#include "quorvel/load/package_lookup.h"

#include <filesystem>
#include <system_error>

namespace Quorvel {

// Finds the interface file of a package by trying a list of directories in order.
// LookupDirectories puts the import paths first, then the search paths, then the modules
// directory, and FindInterfaceFile returns the first match or an empty string. Empty entries are
// dropped, as they would stand for the current directory.
std::vector<std::string> LookupDirectories(const std::vector<std::string>& importPaths,
                                           const std::vector<std::string>& searchPaths, const std::string& modulesDir)
{
    std::vector<std::string> dirs;
    for (const auto* list : {&importPaths, &searchPaths}) {
        for (const auto& d : *list) {
            if (!d.empty()) {
                dirs.push_back(d);
            }
        }
    }
    if (!modulesDir.empty()) {
        dirs.push_back(modulesDir);
    }
    return dirs;
}

namespace {

bool IsRegularFile(const std::filesystem::path& p)
{
    // With an error code passed in, a failed check does not throw and counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

std::string FindInterfaceFile(const std::string& fullPackageName, const std::vector<std::string>& dirs)
{
    if (fullPackageName.empty() || fullPackageName.find('/') != std::string::npos) {
        return {};
    }
    const std::string fileName = fullPackageName + ".qvo";
    // For "a.b.c" the root is "a", so each directory is tried for a.b.c.qvo and then for
    // a/a.b.c.qvo before the next one.
    const std::string root = fullPackageName.substr(0, fullPackageName.find('.'));
    for (const auto& dir : dirs) {
        std::filesystem::path direct = std::filesystem::path(dir) / fileName;
        if (IsRegularFile(direct)) {
            return direct.string();
        }
        std::filesystem::path nested = std::filesystem::path(dir) / root / fileName;
        if (IsRegularFile(nested)) {
            return nested.string();
        }
    }
    return {};
}

} // namespace Quorvel
