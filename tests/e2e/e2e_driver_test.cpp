// Runs qvcompat on every fixture under cases/ in each mode the fixture pins, and compares standard
// output, standard error and the exit status byte for byte. A fixture folder is one behaviour:
//   *.qvo, sub-folders   the interface files (paths relative to the folder, the run's directory)
//   args                 the arguments, one a line (default: --old old.qvo --new new.qvo)
//   MODE.stdout          what the run in MODE prints; its presence pins the mode. MODE is default
//                        (the arguments alone), api or abi (--api or --abi before them)
//   MODE.stderr          what it writes to standard error (absent: nothing)
//   MODE.status          its exit status and a newline (absent: 0)
// The environment holds only QUORVEL_HOME, pointing at home/ (its modules/ holds the packages
// that fixtures import). Each run is made twice and must give the same bytes both times.
// QV_UPDATE_GOLDEN=1 rewrites the expected files of the pinned modes from the program's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/fixtures.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;
using QvE2e::FixtureNames;
using QvE2e::Mode;
using QvE2e::MODES;
using QvE2e::ReadFile;
using QvE2e::ReadIfPresent;
using QvE2e::RunFixture;

const fs::path CASES = QvE2e::CasesDir();

// Writes `text` to `path`, or removes `path` when `text` is what its absence stands for.
void WriteExpected(const fs::path& path, const std::string& text, const std::string& whenAbsent)
{
    if (text == whenAbsent) {
        fs::remove(path);
        return;
    }
    QvTest::WriteFile(path.string(), text);
}

// One run: a fixture in one of the modes it pins.
struct FixtureRun {
    std::string fixture;
    Mode mode;
    // The test's name: the fixture's, with "_api" or "_abi" for those modes.
    std::string Name() const { return mode.flag == nullptr ? fixture : fixture + "_" + mode.name; }
};

void PrintTo(const FixtureRun& run, std::ostream* out)
{
    *out << run.Name();
}

std::vector<FixtureRun> PinnedRuns()
{
    std::vector<FixtureRun> runs;
    for (const auto& fixture : FixtureNames()) {
        for (const Mode& mode : MODES) {
            if (fs::exists(CASES / fixture / (std::string(mode.name) + ".stdout"))) {
                runs.push_back({fixture, mode});
            }
        }
    }
    return runs;
}

class E2eTest : public testing::TestWithParam<FixtureRun> {};

TEST_P(E2eTest, OutputAndStatusMatch)
{
    const FixtureRun& run = GetParam();
    const fs::path dir = CASES / run.fixture;
    const std::string mode = run.mode.name;
    auto first = RunFixture(dir, run.mode);
    const std::string status = std::to_string(first.status) + "\n";
    if (QvTest::UpdatingGolden()) {
        // The stdout file stays even when empty: it pins the mode.
        QvTest::WriteFile((dir / (mode + ".stdout")).string(), first.out);
        WriteExpected(dir / (mode + ".stderr"), first.err, "");
        WriteExpected(dir / (mode + ".status"), status, "0\n");
    }
    EXPECT_EQ(first.out, ReadFile(dir / (mode + ".stdout")));
    EXPECT_EQ(first.err, ReadIfPresent(dir / (mode + ".stderr")).value_or(""));
    EXPECT_EQ(status, ReadIfPresent(dir / (mode + ".status")).value_or("0\n"));
    auto second = RunFixture(dir, run.mode);
    EXPECT_EQ(second.out, first.out) << "not deterministic";
    EXPECT_EQ(second.err, first.err) << "not deterministic";
    EXPECT_EQ(second.status, first.status);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, E2eTest, testing::ValuesIn(PinnedRuns()),
                         [](const testing::TestParamInfo<FixtureRun>& info) { return info.param.Name(); });

// A file of a fixture folder is an input or an expected file of a known mode, and every folder
// pins a mode: a misspelt expected file would otherwise be skipped without a word.
TEST(E2eFixtureLayout, EveryFileHasARole)
{
    for (const auto& fixture : FixtureNames()) {
        SCOPED_TRACE(fixture);
        std::size_t pinned = 0;
        for (const auto& entry : fs::directory_iterator(CASES / fixture)) {
            const fs::path& path = entry.path();
            const std::string name = path.filename().string();
            if (entry.is_directory() || path.extension() == ".qvo" || name == "args") {
                continue;
            }
            const std::string stem = path.stem().string();
            const std::string stream = path.extension().string();
            const bool knownMode = std::any_of(MODES.begin(), MODES.end(),
                                               [&](const Mode& m) { return stem == m.name; });
            const bool knownStream = stream == ".stdout" || stream == ".stderr" || stream == ".status";
            EXPECT_TRUE(knownMode && knownStream) << "unexpected file " << name;
            if (knownMode && stream != ".stdout") {
                EXPECT_TRUE(fs::exists(CASES / fixture / (stem + ".stdout")))
                    << name << " without " << stem << ".stdout";
            }
            pinned += knownMode && stream == ".stdout" ? 1 : 0;
        }
        EXPECT_GT(pinned, 0u) << "no mode pinned";
    }
}

} // namespace
