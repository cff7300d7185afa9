// ParseArguments, BuildEnvironmentMap and the modules-directory search, in process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/stream_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/qvcompat/command_line.h"

namespace {

namespace fs = std::filesystem;
using QvTest::TempDir;

const std::string ERROR = "\x1b[31merror\x1b[0m: ";

// A null-terminated vector of C strings over owned texts.
class CStringVector {
public:
    explicit CStringVector(std::vector<std::string> items) : items(std::move(items))
    {
        // `this->` is needed: the parameter has the same name and has already been moved from. The
        // pointers are taken only now, when the strings are in their final place, because a short
        // string may keep its characters inside the string object.
        for (auto& item : this->items) {
            pointers.push_back(item.c_str());
        }
        // The terminator ends a walk over an environment vector, which has no count. Count()
        // leaves it out, as argc does.
        pointers.push_back(nullptr);
    }
    const char* const* Get() const { return pointers.data(); }
    int Count() const { return static_cast<int>(items.size()); }

private:
    // Must not change after construction: growing the vector would move the strings and leave
    // `pointers` dangling.
    std::vector<std::string> items;
    std::vector<const char*> pointers;
};

struct ParseResult {
    int status;
    QvComplienceChecker record;
    std::string out;
    std::string err;
};

ParseResult Parse(std::vector<std::string> args, std::vector<std::string> env)
{
    // Fills the program-name slot, so the first real option is at index 1 as in main.
    args.insert(args.begin(), "qvcompat");
    // Both vectors end with this function, while the tests read the record afterwards, so the
    // record has to hold its own copies of the texts.
    CStringVector argv(std::move(args));
    CStringVector envp(std::move(env));
    ParseResult result{};
    // Output is captured only around the call, and the status and record come back through the
    // reference capture.
    QvTest::Captured written = QvTest::CaptureOutput(
        [&] { result.status = ParseArguments(argv.Count(), argv.Get(), envp.Get(), result.record); });
    result.out = written.out;
    result.err = written.err;
    return result;
}

class CommandLineTest : public testing::Test {
protected:
    TempDir home;
    // The fixture's home goes in front. The first entry of a name counts, so a QUORVEL_HOME passed
    // in `more` would have no effect.
    std::vector<std::string> Env(std::vector<std::string> more = {}) const
    {
        more.insert(more.begin(), "QUORVEL_HOME=" + home.path.string());
        return more;
    }
    // Supplies both required paths, so a test can add only what it is about. Another --old or
    // --new in `more` would be rejected as a repeat.
    ParseResult ParseValid(std::vector<std::string> more = {}, std::vector<std::string> env = {}) const
    {
        std::vector<std::string> args = {"--old", "old.qvo", "--new", "new.qvo"};
        args.insert(args.end(), more.begin(), more.end());
        return Parse(args, Env(std::move(env)));
    }
};

TEST(BuildEnvironmentMapTest, Entries)
{
    EXPECT_TRUE(BuildEnvironmentMap(nullptr).empty());
    // An entry is split at its first "=", so "C=x=y" gives C the value "x=y" and "D==d" gives D
    // the value "=d". Entries without "=" are dropped, "=empty-name" is kept under an empty name,
    // and A stays "1" because the first entry wins.
    CStringVector env({"A=1", "", "BARE", "B=", "C=x=y", "A=2", "=empty-name", "D==d"});
    EnvironmentMap map = BuildEnvironmentMap(env.Get());
    EnvironmentMap expected = {{"A", "1"}, {"B", ""}, {"C", "x=y"}, {"", "empty-name"}, {"D", "=d"}};
    EXPECT_EQ(map, expected);
}

TEST_F(CommandLineTest, ValuesAndFlagsFillTheRecord)
{
    auto r = Parse(
        {"--import-path", "/b", "--new", "n.qvo", "--import-path", "/a", "--old", "o.qvo", "--import-path", "/b"},
        Env());
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_EQ(r.record.oldPath, "o.qvo");
    EXPECT_EQ(r.record.newPath, "n.qvo");
    // Import paths keep their command-line order and their repeats, unlike --old and --new, which
    // may hold one value.
    EXPECT_EQ(r.record.importPaths, (std::vector<std::string>{"/b", "/a", "/b"}));
    // No mode flag was given, which selects both comparisons.
    EXPECT_TRUE(r.record.api);
    EXPECT_TRUE(r.record.abi);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(CommandLineTest, ModeFlags)
{
    struct Case {
        std::vector<std::string> flags;
        bool api, abi;
    };
    // Without a flag both modes are on. The first flag narrows the choice to its own mode, a
    // repeat changes nothing, and naming both turns both on again.
    const Case cases[] = {
        {{}, true, true},
        {{"--api"}, true, false},
        {{"--abi"}, false, true},
        {{"--api", "--api"}, true, false},
        {{"--abi", "--api"}, true, true},
    };
    for (const auto& c : cases) {
        auto r = ParseValid(c.flags);
        EXPECT_EQ(r.status, PARSE_CONTINUE);
        EXPECT_EQ(r.record.api, c.api) << testing::PrintToString(c.flags);
        EXPECT_EQ(r.record.abi, c.abi) << testing::PrintToString(c.flags);
    }
}

TEST_F(CommandLineTest, EmptyFirstValueAllowsASecond)
{
    // An empty value is the same as none given so far, so the second --old is not counted as a
    // repeat.
    auto r = Parse({"--old", "", "--old", "second.qvo", "--new", "n.qvo"}, Env());
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_EQ(r.record.oldPath, "second.qvo");
}

TEST_F(CommandLineTest, OptionsBeforeAnErrorHaveTakenEffect)
{
    // The record is filled while the arguments are read, and --bogus comes last, so what precedes
    // it is already stored. Parsing ends there, before the missing --new would be reported.
    auto r = Parse({"--api", "--import-path", "/x", "--old", "a.qvo", "--bogus"}, Env());
    EXPECT_EQ(r.status, PARSE_ERROR);
    EXPECT_EQ(r.record.oldPath, "a.qvo");
    EXPECT_EQ(r.record.importPaths, std::vector<std::string>{"/x"});
    EXPECT_TRUE(r.record.api);
    EXPECT_FALSE(r.record.abi);
    EXPECT_EQ(r.err, ERROR + "Illegal option: --bogus\n");
    EXPECT_EQ(r.out, "Try: 'qvcompat -h' for more information.\n");
}

TEST_F(CommandLineTest, ValueTakenUnchanged)
{
    // -h and -v directly after a value option are its value and do not trigger usage or version. A
    // path may begin with dashes too, as long as it ends in .qvo.
    auto r = Parse({"--import-path", "-h", "--import-path", "-v", "--old", "x.qvo", "--new", "--x.qvo"}, Env());
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_EQ(r.record.importPaths, (std::vector<std::string>{"-h", "-v"}));
    EXPECT_EQ(r.record.newPath, "--x.qvo");
}

TEST_F(CommandLineTest, NoModulesDirectory)
{
    // QUORVEL_PATH is recorded only together with a modules directory, so without one searchPaths
    // stays empty despite the two paths here.
    auto r = ParseValid({}, {"QUORVEL_PATH=/p:/q"});
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_TRUE(r.record.modulesDir.empty());
    EXPECT_TRUE(r.record.searchPaths.empty());
}

TEST_F(CommandLineTest, ModulesDirectoryWithOnlyFiles)
{
    home.Write("modules/a.qvo", "x");
    // A link whose target does not exist is no directory and is passed over like a file.
    fs::create_directory_symlink(home.path / "missing", home.path / "modules" / "dangling");
    auto r = ParseValid({}, {"QUORVEL_PATH=/p"});
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_TRUE(r.record.modulesDir.empty());
    EXPECT_TRUE(r.record.searchPaths.empty());
}

TEST_F(CommandLineTest, ModulesIsAFile)
{
    // Here `modules` itself is a regular file, which counts as having no modules directory.
    home.Write("modules", "x");
    auto r = ParseValid({}, {"QUORVEL_PATH=/p"});
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_TRUE(r.record.modulesDir.empty());
    EXPECT_TRUE(r.record.searchPaths.empty());
}

TEST_F(CommandLineTest, FirstSubdirectoryIsTaken)
{
    fs::create_directories(home.path / "modules" / "x86_64-linux");
    home.Write("modules/readme", "x");
    // The empty piece between the two colons is dropped, so it does not become a search path.
    auto r = ParseValid({}, {"QUORVEL_PATH=/p::/q"});
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    // Directory order is unspecified, so the readme may be met first; it must be skipped either
    // way. The result starts from the resolved home, hence Real().
    EXPECT_EQ(r.record.modulesDir, home.Real() + "/modules/x86_64-linux");
    EXPECT_EQ(r.record.searchPaths, (std::vector<std::string>{"/p", "/q"}));
}

TEST_F(CommandLineTest, ModulesFoundWithoutQuorvelPath)
{
    fs::create_directories(home.path / "modules" / "m");
    auto r = ParseValid();
    EXPECT_EQ(r.record.modulesDir, home.Real() + "/modules/m");
    EXPECT_TRUE(r.record.searchPaths.empty());
}

TEST_F(CommandLineTest, HomeAndSubdirectoryThroughSymbolicLinks)
{
    TempDir links;
    fs::create_directories(home.path / "modules");
    fs::create_directories(home.path / "target");
    fs::create_directory_symlink(home.path / "target", home.path / "modules" / "linked");
    fs::create_directory_symlink(home.path, links.path / "home");
    // The home is a link in a second directory and is resolved to its real path. The subdirectory
    // is also a link, but it keeps its own name: the result ends in /modules/linked, not /target.
    auto r = Parse({"--old", "a.qvo", "--new", "b.qvo"}, {"QUORVEL_HOME=" + (links.path / "home").string()});
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_EQ(r.record.modulesDir, home.Real() + "/modules/linked");
}

TEST_F(CommandLineTest, FileSystemErrorWhileLookingSetsNothing)
{
    fs::create_directories(home.path / "modules");
    // A link to itself makes the directory check fail with an error. The search then gives up
    // without a message, and parsing still succeeds.
    fs::create_symlink("loop", home.path / "modules" / "loop");
    auto r = ParseValid({}, {"QUORVEL_PATH=/p"});
    EXPECT_EQ(r.status, PARSE_CONTINUE);
    EXPECT_TRUE(r.record.modulesDir.empty());
    EXPECT_TRUE(r.record.searchPaths.empty());
    EXPECT_EQ(r.err, "");
}

TEST_F(CommandLineTest, HomeVanishedBeforeTheSearch)
{
    QvComplienceChecker record;
    CStringVector env({"QUORVEL_HOME=/nonexistent/qvcompat-home", "QUORVEL_PATH=/p"});
    // Called directly because ParseArguments rejects a home that does not resolve before it gets
    // to the search.
    LocateModulesDir(env.Get(), record);
    EXPECT_TRUE(record.modulesDir.empty());
    EXPECT_TRUE(record.searchPaths.empty());
}

} // namespace
