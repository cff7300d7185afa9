// Fuzzes the whole comparison: the input is an old and a new interface text split at the first
// line "@@@@"; both are loaded in process, and a pair that loads is diffed, run through the full
// registry and written as a report. A crash, a sanitizer report or an exception escaping a rule
// (a rule following a null on packages the loader accepted) is a finding.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/load/package_loader.h"

namespace {

constexpr std::string_view SEPARATOR = "\n@@@@\n";

std::string SidePath(const char* side)
{
    return "/tmp/qv-fuzz-compare-" + std::to_string(::getpid()) + "-" + side + ".qvo";
}

void WriteSide(const std::string& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(SEPARATOR);
    if (split == std::string_view::npos) {
        return 0;
    }
    static const std::string oldPath = SidePath("old");
    static const std::string newPath = SidePath("new");
    WriteSide(oldPath, input.substr(0, split + 1));
    WriteSide(newPath, input.substr(split + SEPARATOR.size()));
    // Both modes, --api or --abi, chosen by the input's length.
    const std::size_t mode = size % 3;
    PackageLoader oldLoader;
    PackageLoader newLoader;
    oldLoader.Init(oldPath, QV_FUZZ_MODULES_DIR, {}, {});
    newLoader.Init(newPath, QV_FUZZ_MODULES_DIR, {}, {});
    if (oldLoader.Load() && newLoader.Load()) {
        std::ostringstream report;
        CompareLoaded(oldLoader, newLoader, mode != 2, mode != 1, report);
    }
    newLoader.Release();
    oldLoader.Release();
    return 0;
}
