// The fixture folders of the end-to-end tests and one run of qvcompat on a fixture (layout in
// e2e_driver_test.cpp).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"

namespace QvE2e {

struct Mode {
    const char* name;
    // The flag put before the fixture's arguments; null for none.
    const char* flag;
};

inline constexpr std::array<Mode, 3> MODES = {{{"default", nullptr}, {"api", "--api"}, {"abi", "--abi"}}};

const std::filesystem::path& CasesDir();
std::string ReadFile(const std::filesystem::path& path);
std::optional<std::string> ReadIfPresent(const std::filesystem::path& path);
// The fixture's arguments (its args file, or --old old.qvo --new new.qvo) after the mode's flag.
std::vector<std::string> Arguments(const std::filesystem::path& dir, const Mode& mode);
// qvcompat run in `dir` with those arguments and only QUORVEL_HOME (home/) in its environment.
QvTest::ProcessResult RunFixture(const std::filesystem::path& dir, const Mode& mode);
// qvcompat run in `dir` with `args` alone, in the same environment.
QvTest::ProcessResult RunQvcompat(const std::filesystem::path& dir, const std::vector<std::string>& args);
// The fixture folder names, sorted.
std::vector<std::string> FixtureNames();

} // namespace QvE2e
