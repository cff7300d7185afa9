// Runs qvcompat on every fixture under cases/ and compares standard output, standard error and
// the exit status byte for byte. A fixture folder holds:
//   args      the arguments, one a line (default: --old old.qvo --new new.qvo)
//   stdout, stderr, status   what the run must give
//   *.qvo     the interface files (paths are relative to the fixture folder, the run's directory)
// The environment holds only QUORVEL_HOME, pointing at home/ (its modules/ holds the packages
// that fixtures import). Each fixture runs twice and must print the same bytes both times.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/qvcompat/process_runner.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Arguments(const fs::path& dir)
{
    if (!fs::exists(dir / "args")) {
        return {"--old", "old.qvo", "--new", "new.qvo"};
    }
    std::vector<std::string> args;
    std::istringstream lines(ReadFile(dir / "args"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            args.push_back(line);
        }
    }
    return args;
}

QvCompatTest::ProcessResult RunFixture(const fs::path& dir)
{
    std::vector<std::string> command = {"env", "-i", "-C", dir.string(),
        "QUORVEL_HOME=" + (fs::path(QVCOMPAT_E2E_DIR) / "home").string(), QVCOMPAT_BIN};
    for (const auto& arg : Arguments(dir)) {
        command.push_back(arg);
    }
    return QvCompatTest::RunProcess(QVCOMPAT_ENV_PROGRAM, command, {});
}

std::vector<std::string> FixtureNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(QVCOMPAT_E2E_DIR) / "cases")) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class E2eTest : public testing::TestWithParam<std::string> {};

TEST_P(E2eTest, OutputAndStatusMatch)
{
    fs::path dir = fs::path(QVCOMPAT_E2E_DIR) / "cases" / GetParam();
    auto first = RunFixture(dir);
    EXPECT_EQ(first.out, ReadFile(dir / "stdout"));
    EXPECT_EQ(first.err, ReadFile(dir / "stderr"));
    EXPECT_EQ(std::to_string(first.status) + "\n", ReadFile(dir / "status"));
    auto second = RunFixture(dir);
    EXPECT_EQ(second.out, first.out) << "not deterministic";
    EXPECT_EQ(second.err, first.err) << "not deterministic";
    EXPECT_EQ(second.status, first.status);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, E2eTest, testing::ValuesIn(FixtureNames()),
    [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
