// Properties of every fixture at once: the --api and --abi reports follow from the report of the run
// without a mode argument, no fixture meets the rules that no rule function reports, and every
// interface file that loads is compatible with itself; the examples pair is a fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/fixtures.h"
#include "tools/qvcompat/rules/rule_infos.h"

namespace {

namespace fs = std::filesystem;
using QvE2e::Mode;

struct PrintedEntry {
    std::string tag;
    std::string message;
    // The entry's node lines, each with its newline.
    std::string nodes;
};

// A printed report: "Compatible!", or "Incompatible!", an empty line and the entries.
struct PrintedReport {
    std::vector<PrintedEntry> entries;
};

std::optional<PrintedReport> ParseReport(const std::string& out)
{
    if (out == "Compatible!\n") {
        return PrintedReport{};
    }
    const std::string head = "Incompatible!\n\n";
    if (out.compare(0, head.size(), head) != 0) {
        return std::nullopt;
    }
    PrintedReport report;
    std::size_t at = head.size();
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        const std::size_t close = line.find("] ");
        if (line.rfind("[", 0) == 0 && close != std::string::npos) {
            report.entries.push_back({line.substr(1, close - 1), line.substr(close + 2), {}});
        } else if (line.rfind("  ", 0) == 0 && !report.entries.empty()) {
            report.entries.back().nodes += line + "\n";
        } else {
            return std::nullopt;
        }
    }
    return report;
}

std::string Print(const PrintedReport& report)
{
    if (report.entries.empty()) {
        return "Compatible!\n";
    }
    std::string out = "Incompatible!\n\n";
    for (const auto& entry : report.entries) {
        out += "[" + entry.tag + "] " + entry.message + "\n" + entry.nodes;
    }
    return out;
}

// The report of one mode from that of both: the entries whose rule has the mode's flag (their tag
// names it), tagged with the mode alone.
PrintedReport OneMode(const PrintedReport& both, const std::string& tag)
{
    PrintedReport report;
    for (const auto& entry : both.entries) {
        if (entry.tag == "API/ABI" || entry.tag == tag) {
            report.entries.push_back({tag, entry.message, entry.nodes});
        }
    }
    return report;
}

// The report of a fixture's run without a mode argument, when the comparison ran.
std::optional<PrintedReport> DefaultReport(const std::string& fixture)
{
    auto run = QvE2e::RunFixture(QvE2e::CasesDir() / fixture, QvE2e::MODES[0]);
    if (run.status != 0) {
        return std::nullopt;
    }
    return ParseReport(run.out);
}

TEST(E2eModes, ApiAndAbiReportsFollowFromTheDefaultOne)
{
    std::size_t compared = 0;
    for (const auto& fixture : QvE2e::FixtureNames()) {
        SCOPED_TRACE(fixture);
        auto both = DefaultReport(fixture);
        if (!both) {
            continue;
        }
        ++compared;
        for (const Mode& mode : {QvE2e::MODES[1], QvE2e::MODES[2]}) {
            const std::string tag = mode.name == std::string("api") ? "API" : "ABI";
            auto run = QvE2e::RunFixture(QvE2e::CasesDir() / fixture, mode);
            EXPECT_EQ(run.status, 0) << mode.name;
            EXPECT_EQ(run.out, Print(OneMode(*both, tag))) << mode.name;
        }
    }
    EXPECT_GT(compared, 0u) << "no fixture compared";
}

// The rule ids an entry can stand for: those whose message it prints and whose flags its tag
// (printed with both modes on) names.
std::set<std::uint64_t> RulesOf(const PrintedEntry& entry)
{
    std::set<std::uint64_t> ids;
    for (const auto& info : RULE_INFOS) {
        const std::string tag = info.api && info.abi ? "API/ABI" : info.api ? "API" : "ABI";
        if (info.message == entry.message && tag == entry.tag) {
            ids.insert(info.id);
        }
    }
    return ids;
}

TEST(E2eModes, NoFixtureMeetsTheRulesNoFunctionReports)
{
    const std::set<std::uint64_t> unreported = {15, 91, 145, 220, 227, 280, 298};
    for (const auto& fixture : QvE2e::FixtureNames()) {
        SCOPED_TRACE(fixture);
        auto report = DefaultReport(fixture);
        if (!report) {
            continue;
        }
        for (const auto& entry : report->entries) {
            std::set<std::uint64_t> ids = RulesOf(entry);
            EXPECT_FALSE(ids.empty()) << "no rule prints " << entry.message;
            for (auto id : ids) {
                EXPECT_EQ(unreported.count(id), 0u) << "rule " << id << ": " << entry.message;
            }
        }
    }
}

// Every interface file of the repository that qvcompat loads, compared with itself, is compatible
// (run from its folder, with the fixtures' modules).
TEST(E2eModes, EveryLoadableInterfaceFileIsCompatibleWithItself)
{
    const fs::path source = QVCOMPAT_SOURCE_DIR;
    std::size_t loaded = 0;
    for (auto entry = fs::recursive_directory_iterator(source); entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path& path = entry->path();
        // Build trees (and the sources they check out) and git's own files are not the repository's.
        const std::string top = fs::relative(path, source).begin()->string();
        if (entry.depth() == 0 && entry->is_directory() && (top.rfind("build", 0) == 0 || top == ".git")) {
            entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file() || path.extension() != ".qvo") {
            continue;
        }
        const std::string text = path.string();
        SCOPED_TRACE(text);
        auto run = QvE2e::RunQvcompat(path.parent_path(),
                                      {"--old", path.filename().string(), "--new", path.filename().string(),
                                       "--import-path", path.parent_path().string()});
        if (run.status != 0) {
            continue;
        }
        ++loaded;
        EXPECT_EQ(run.out, "Compatible!\n");
    }
    EXPECT_GT(loaded, 0u) << "no interface file loaded";
}

// The pair scripts/run compares is the changed_pair fixture, so its report is the one pinned there.
TEST(E2eModes, ExamplesPairIsTheChangedPairFixture)
{
    const fs::path examples = fs::path(QVCOMPAT_SOURCE_DIR) / "examples";
    const fs::path fixture = QvE2e::CasesDir() / "changed_pair";
    EXPECT_EQ(QvE2e::ReadFile(examples / "old" / "demo.qvo"), QvE2e::ReadFile(fixture / "old.qvo"));
    EXPECT_EQ(QvE2e::ReadFile(examples / "new" / "demo.qvo"), QvE2e::ReadFile(fixture / "new.qvo"));
    const fs::path module = fs::path("modules") / "common" / "demo.util.qvo";
    EXPECT_EQ(QvE2e::ReadFile(examples / "home" / module),
              QvE2e::ReadFile(fs::path(QVCOMPAT_E2E_DIR) / "home" / module));
}

} // namespace
