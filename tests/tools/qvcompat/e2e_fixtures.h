// The end-to-end fixtures that compare two files (no command-line arguments of their own), for
// tests that run the comparison in-process on every one. Needs QVCOMPAT_E2E_DIR.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace QvTest {

inline std::vector<std::filesystem::path> ComparedFixtures()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(fs::path(QVCOMPAT_E2E_DIR) / "cases")) {
        const fs::path& dir = entry.path();
        if (fs::exists(dir / "old.qvo") && fs::exists(dir / "new.qvo") && !fs::exists(dir / "args")) {
            dirs.push_back(dir);
        }
    }
    return dirs;
}

// The modules directory the fixtures' imports are found in.
inline std::string FixtureModulesDir()
{
    return (std::filesystem::path(QVCOMPAT_E2E_DIR) / "home" / "modules").string();
}

} // namespace QvTest
