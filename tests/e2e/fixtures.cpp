// The fixture folders of the end-to-end tests and one run of qvcompat on a fixture.
#include "tests/e2e/fixtures.h"

#include <algorithm>
#include <sstream>

#include "tests/support/file_text.h"

namespace QvE2e {

namespace fs = std::filesystem;

// Locates the fixture folders and turns one of them plus a mode into a finished qvcompat process.
// RunFixture builds the argument list with Arguments and hands it to RunQvcompat, which tests can
// also call directly with arguments of their own.
const fs::path& CasesDir()
{
    // Being local, the path is built on first use, so initializers of globals in other sources can
    // call this too.
    static const fs::path cases = fs::path(QVCOMPAT_E2E_DIR) / "cases";
    return cases;
}

std::string ReadFile(const fs::path& path)
{
    return QvTest::ReadFile(path.string());
}

std::optional<std::string> ReadIfPresent(const fs::path& path)
{
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    return ReadFile(path);
}

std::vector<std::string> Arguments(const fs::path& dir, const Mode& mode)
{
    std::vector<std::string> args;
    // The flag goes in front of the fixture's own arguments; the default mode has none and adds
    // nothing.
    if (mode.flag != nullptr) {
        args.push_back(mode.flag);
    }
    if (!fs::exists(dir / "args")) {
        args.insert(args.end(), {"--old", "old.qvo", "--new", "new.qvo"});
        return args;
    }
    std::istringstream lines(ReadFile(dir / "args"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            args.push_back(line);
        }
    }
    return args;
}

QvTest::ProcessResult RunQvcompat(const fs::path& dir, const std::vector<std::string>& args)
{
    // env -i drops the inherited environment, leaving just QUORVEL_HOME, and -C enters dir first,
    // so relative names like old.qvo resolve there.
    std::vector<std::string> command = {
        "env",       "-i", "-C", dir.string(), "QUORVEL_HOME=" + (fs::path(QVCOMPAT_E2E_DIR) / "home").string(),
        QVCOMPAT_BIN};
    command.insert(command.end(), args.begin(), args.end());
    return QvTest::RunProcess(QVCOMPAT_ENV_PROGRAM, command, {});
}

QvTest::ProcessResult RunFixture(const fs::path& dir, const Mode& mode)
{
    return RunQvcompat(dir, Arguments(dir, mode));
}

std::vector<std::string> FixtureNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CasesDir())) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no specified order; sorting keeps the order of tests the same
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace QvE2e
