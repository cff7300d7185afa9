// qvcompat's command line and environment, run as real processes: stdout, stderr and exit status
// compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qvcompat/test_data.h"

namespace {

namespace fs = std::filesystem;
using namespace QvCompatTest;
using QvTest::ProcessResult;
using QvTest::RunProcess;
using QvTest::TempDir;

// Runs qvcompat through `env -i` with exactly the given NAME=value entries.
ProcessResult RunQvCompat(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // The first entry is argv[0], since the program path goes to RunProcess separately. Order
    // matters after it: env reads NAME=value operands up to the first operand without "=", which
    // it takes as the program to run, so the settings must precede QVCOMPAT_BIN. A bare name in
    // `env` would be run as the program, which is why such entries go through RunQvCompatRawEnv.
    std::vector<std::string> command = {"env", "-i"};
    command.insert(command.end(), env.begin(), env.end());
    command.push_back(QVCOMPAT_BIN);
    command.insert(command.end(), args.begin(), args.end());
    return RunProcess(QVCOMPAT_ENV_PROGRAM, command, {});
}

// Runs qvcompat directly with a raw environment vector (entries need not hold "=").
ProcessResult RunQvCompatRawEnv(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // argv[0] is the program itself, so that `args` starts at index 1, where options are read.
    std::vector<std::string> command = {QVCOMPAT_BIN};
    command.insert(command.end(), args.begin(), args.end());
    return RunProcess(QVCOMPAT_BIN, command, env);
}

// Only the word is coloured: the reset code stands before the colon. The constants below are built
// from this one at start-up, and strings in one source file are initialized in order of
// definition, so it has to stay above them.
const std::string ERROR = "\x1b[31merror\x1b[0m: ";
const std::string NO_HOME = ERROR + "Can not find QUORVEL_HOME, please setup QUORVEL_HOME\n";
const std::string NO_REAL_HOME = ERROR + "Can not find realpath of QUORVEL_HOME, please setup QUORVEL_HOME\n";
const std::string INFO = "\x1b[32minfo\x1b[0m: ";
// A run that reaches the comparison and finds no old interface file: the front end's line, then
// the checker's two.
const std::string LOAD_HINT = INFO +
    "Check if the .qvo file of the package and all packages it depends on exists in "
    "QUORVEL_PATH or QUORVEL_HOME, or use '--import-path' to specify the .qvo file path.\n";
// Both lines go to stderr while LOAD_HINT goes to stdout, so a row for a failed load needs both.
// The path appears twice, exactly as it was given on the command line.
std::string CannotLoad(const std::string& path)
{
    return ERROR + "cannot open interface file '" + path + "'\n" + ERROR + "Cannot load file " + path + "\n";
}
// Goes to stdout, although the "Illegal option" line it accompanies goes to stderr.
const std::string TRY = "Try: 'qvcompat -h' for more information.\n";
// Holds the version and the target triple, so a build that reports another of either fails the
// rows that expect it.
const std::string VERSION = "Quorvel Compliance: 1.3.0-alpha.06\n"
                            "Quorvel Compiler: 1.3.0-alpha.06 (qvnative) Target: x86_64-unknown-linux-gnu\n";
// Covers a value without the .qvo ending as well as an option that was not given. The old path is
// checked first: with `--old a --new b` both are wrong, but only this line is printed.
const std::string OLD_MISSING = ERROR + "Essential argument --old wrong or missing!\n";
const std::string NEW_MISSING = ERROR + "Essential argument --new wrong or missing!\n";

// The usage text as reviewed (data/usage.txt, kept by hand).
std::string Usage()
{
    return ReadDataFile("usage.txt");
}

// States of QUORVEL_HOME. ABSENT leads to NO_HOME, while MISSING_DIR and EMPTY_VALUE both lead to
// NO_REAL_HOME, because a variable set to nothing still counts as set.
enum class Home { VALID, ABSENT, MISSING_DIR, EMPTY_VALUE };

// Rows fill this by position. `out` and `err` have the same type, so swapping them still compiles
// and shows up only as a failed comparison.
struct Case {
    const char* name;
    Home home;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

// GoogleTest builds a new fixture object for each test, so what one test writes below `home` is
// not seen by another.
class CliProcessTest : public testing::Test {
protected:
    TempDir home;
    std::vector<std::string> EnvFor(Home h) const
    {
        switch (h) {
            case Home::VALID: return {"QUORVEL_HOME=" + home.path.string()};
            case Home::ABSENT: return {};
            case Home::MISSING_DIR: return {"QUORVEL_HOME=" + (home.path / "missing").string()};
            case Home::EMPTY_VALUE: return {"QUORVEL_HOME="};
        }
        // Each enumerator returns above. This keeps a value outside the enumeration from running
        // off the end of a non-void function.
        return {};
    }
};

TEST_F(CliProcessTest, CommandLineTable)
{
    const std::string usage = Usage();
    // The home is checked before the arguments, so even -h and -v fail without one. Arguments are
    // then taken from left to right, and the first that settles the run wins: `--old a.qvo -v`
    // prints the version, `foo -v` reports foo. A value option refuses --api, --abi or another
    // value option as its value but accepts -v, so `--old -v` fails later, on the missing .qvo
    // ending. Rows with LOAD_HINT have passed the command line and get status 1 from the load, so
    // a.qvo must not exist where the process runs.
    const std::vector<Case> cases = {
        {"no arguments", Home::VALID, {}, usage, "", 0},
        {"no arguments, no home", Home::ABSENT, {}, "", NO_HOME, 1},
        {"home does not resolve", Home::MISSING_DIR, {}, "", NO_REAL_HOME, 1},
        {"home is empty", Home::EMPTY_VALUE, {"-h"}, "", NO_REAL_HOME, 1},
        {"usage", Home::VALID, {"-h"}, usage, "", 0},
        {"usage needs a home", Home::ABSENT, {"-h"}, "", NO_HOME, 1},
        {"version", Home::VALID, {"-v"}, VERSION, "", 0},
        {"version needs a home", Home::ABSENT, {"-v"}, "", NO_HOME, 1},
        {"version after a value option", Home::VALID, {"--old", "a.qvo", "-v"}, VERSION, "", 0},
        {"usage after valid options", Home::VALID, {"--old", "a.qvo", "--new", "b.qvo", "-h"}, usage, "", 0},
        {"illegal before version", Home::VALID, {"foo", "-v"}, TRY, ERROR + "Illegal option: foo\n", 1},
        {"illegal after options", Home::VALID, {"--api", "--bogus", "-h"}, TRY, ERROR + "Illegal option: --bogus\n", 1},
        {"joined value is illegal", Home::VALID, {"--old=a.qvo"}, TRY, ERROR + "Illegal option: --old=a.qvo\n", 1},
        {"empty argument is illegal", Home::VALID, {""}, TRY, ERROR + "Illegal option: \n", 1},
        {"version word with suffix", Home::VALID, {"-vx"}, TRY, ERROR + "Illegal option: -vx\n", 1},
        {"version option is a value", Home::VALID, {"--old", "-v", "--new", "b.qvo"}, usage, OLD_MISSING, 1},
        {"value option before flag",
         Home::VALID,
         {"--old", "--api"},
         "",
         ERROR + "Option that requires an argument: --old\n",
         1},
        {"value option before value option",
         Home::VALID,
         {"--new", "--old", "a.qvo"},
         "",
         ERROR + "Option that requires an argument: --new\n",
         1},
        {"value option last",
         Home::VALID,
         {"--old", "a.qvo", "--new"},
         "",
         ERROR + "Option that requires an argument: --new\n",
         1},
        {"import path without value",
         Home::VALID,
         {"--import-path", "--abi"},
         "",
         ERROR + "Option that requires an argument: --import-path\n",
         1},
        {"old given twice",
         Home::VALID,
         {"--old", "a.qvo", "--old", "b.qvo"},
         "",
         ERROR + "Argument: --old, used more than once!\n",
         1},
        {"new given twice",
         Home::VALID,
         {"--new", "a.qvo", "--api", "--new", "b.qvo"},
         "",
         ERROR + "Argument: --new, used more than once!\n",
         1},
        {"empty first old value",
         Home::VALID,
         {"--old", "", "--old", "a.qvo", "--new", "b.qvo"},
         LOAD_HINT,
         CannotLoad("a.qvo"),
         1},
        {"import paths repeat",
         Home::VALID,
         {"--import-path", "x", "--import-path", "x", "--old", "a.qvo", "--new", "b.qvo"},
         LOAD_HINT,
         CannotLoad("a.qvo"),
         1},
        {"flags repeat",
         Home::VALID,
         {"--api", "--api", "--abi", "--new", "b.qvo", "--old", "a.qvo"},
         LOAD_HINT,
         CannotLoad("a.qvo"),
         1},
        {"old missing", Home::VALID, {"--new", "b.qvo"}, usage, OLD_MISSING, 1},
        {"new missing", Home::VALID, {"--old", "a.qvo"}, usage, NEW_MISSING, 1},
        {"only flags", Home::VALID, {"--api"}, usage, OLD_MISSING, 1},
        {"both paths wrong", Home::VALID, {"--old", "a", "--new", "b"}, usage, OLD_MISSING, 1},
        {"suffix followed by more", Home::VALID, {"--old", "a.qvo.bak", "--new", "b.qvo"}, usage, OLD_MISSING, 1},
        {"suffix in capitals", Home::VALID, {"--old", "a.qvo", "--new", "b.QVO"}, usage, NEW_MISSING, 1},
        {"path is just the suffix", Home::VALID, {"--old", ".qvo", "--new", ".qvo"}, LOAD_HINT, CannotLoad(".qvo"), 1},
        {"files need not exist",
         Home::VALID,
         {"--old", "/nonexistent/a.qvo", "--new", "b.qvo"},
         LOAD_HINT,
         CannotLoad("/nonexistent/a.qvo"),
         1},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message. The EXPECT checks do not stop the loop, so one
        // run shows every failing row.
        SCOPED_TRACE(c.name);
        ProcessResult r = RunQvCompat(c.args, EnvFor(c.home));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(CliProcessTest, RawEnvironmentEntries)
{
    const std::string valid = "QUORVEL_HOME=" + home.path.string();
    // Has no field for stdout, because the expected text follows from the status.
    struct RawCase {
        const char* name;
        std::vector<std::string> env;
        std::string err;
        int status;
    };
    // An entry without "=" is passed over, as is an empty one, so a valid entry after them is
    // still found. Among entries with "=", the first QUORVEL_HOME decides, with no fallback to a
    // later one: a bad path before a good one fails. Names must match in full and in case, so
    // QUORVEL_HOMEX and quorvel_home are not taken.
    const RawCase cases[] = {
        {"bare name counts as absent", {"QUORVEL_HOME"}, NO_HOME, 1},
        {"bare name before a valid entry", {"QUORVEL_HOME", "", valid}, "", 0},
        {"first of two entries counts (bad first)", {"QUORVEL_HOME=/nonexistent/qv", valid}, NO_REAL_HOME, 1},
        {"first of two entries counts (good first)", {valid, "QUORVEL_HOME=/nonexistent/qv"}, "", 0},
        {"other names do not count", {"QUORVEL_HOMEX=" + home.path.string(), "quorvel_home=/"}, NO_HOME, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -v needs a resolvable home and nothing else, so the result depends on the environment
        // alone.
        ProcessResult r = RunQvCompatRawEnv({"-v"}, c.env);
        // Success prints the version on stdout; a failure leaves stdout empty and explains itself
        // on stderr.
        EXPECT_EQ(r.out, c.status == 0 ? VERSION : "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(CliProcessTest, ModulesDirectoryCasesGoOnToTheRun)
{
    // These arguments pass the command-line checks, and the run then stops at the absent a.qvo.
    // Whatever state the modules directory is in, the output must therefore be the same, with no
    // extra message about the directory.
    const std::vector<std::string> args = {"--old", "a.qvo", "--new", "b.qvo"};
    const std::string homeEntry = "QUORVEL_HOME=" + home.path.string();
    // No modules directory.
    ProcessResult r = RunQvCompat(args, {homeEntry, "QUORVEL_PATH=/p:/q"});
    EXPECT_EQ(r.out, LOAD_HINT);
    EXPECT_EQ(r.err, CannotLoad("a.qvo"));
    EXPECT_EQ(r.status, 1);
    // Modules directory with files only, then with a subdirectory, then with a symbolic-link loop.
    home.Write("modules/file", "x");
    r = RunQvCompat(args, {homeEntry, "QUORVEL_PATH=/p"});
    EXPECT_EQ(r.err, CannotLoad("a.qvo"));
    EXPECT_EQ(r.status, 1);
    // Creates one level only, so it relies on `modules` existing from the file written above.
    fs::create_directory(home.path / "modules" / "linux_x86_64");
    r = RunQvCompat(args, {homeEntry, "QUORVEL_PATH=/p"});
    EXPECT_EQ(r.out, LOAD_HINT);
    EXPECT_EQ(r.err, CannotLoad("a.qvo"));
    EXPECT_EQ(r.status, 1);
    // Must go before the link is added: with a real subdirectory still present, the search could
    // take it and not reach the loop. fs::remove deletes a directory only when it is empty.
    fs::remove(home.path / "modules" / "linux_x86_64");
    // The target is relative to the link's own directory, so `loop` points to itself and following
    // it gives a file-system error instead of a plain "not found".
    fs::create_symlink("loop", home.path / "modules" / "loop");
    r = RunQvCompat(args, {homeEntry});
    EXPECT_EQ(r.out, LOAD_HINT);
    EXPECT_EQ(r.err, CannotLoad("a.qvo"));
    EXPECT_EQ(r.status, 1);
}

// A completed comparison as a program: the run keeps its front-end instances and diff until the
// process ends instead of freeing them, which changes nothing printed (and, under a leak checker,
// reports nothing: what is kept stays reachable).
TEST_F(CliProcessTest, ComparisonRunPrintsItsReportAndExitsCleanly)
{
    const std::string oldFile = home.Write("old.qvo",
                                           "package p\npublic func gone(): Unit {}\npublic func kept(): Unit {}\n");
    const std::string newFile = home.Write("new.qvo", "package p\npublic func kept(): Unit {}\n");
    const std::pair<std::string, std::string> modes[] = {{"--api", "API"}, {"--abi", "ABI"}};
    for (const auto& [mode, tag] : modes) {
        SCOPED_TRACE(mode);
        // One mode flag per run limits the report to one section, so the expected text carries a
        // single tag.
        ProcessResult r = RunQvCompat({"--old", oldFile, "--new", newFile, mode}, EnvFor(Home::VALID));
        EXPECT_EQ(r.out,
                  "Incompatible!\n\n[" + tag +
                      "] Function declaration visible outside the module deleted or made private.\n"
                      "  func_decl gone: [BEFORE] " +
                      oldFile + ":2:1-2:28\n");
        EXPECT_EQ(r.err, "");
        // Differences are reported in the text, not in the exit status: a completed comparison
        // returns 0 even when it prints "Incompatible!".
        EXPECT_EQ(r.status, 0);
    }
}

TEST(CliProcessEnvTest, UsageIsTwelveLines)
{
    std::string usage = Usage();
    // The line count in console_test.cpp depends on this number: 12 usage lines and 2 version
    // lines make its 14.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 12);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(usage.rfind("Usage: \n", 0), 0u);
    // -v is accepted but not listed. The search is for the bare characters, so a longer option
    // such as one starting with "--v" would fail it too.
    EXPECT_EQ(usage.find("-v"), std::string::npos);
}

} // namespace
