// The command search prepared for a child: which paths it tries, in which order, and the
// shell's arguments for a file without a known format.
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "std/native/exec_search.h"
#include "tests/std/native/process_support.h"

namespace {

using Quorvel::Native::SearchCandidates;
using Quorvel::Native::SearchPathOf;
using Quorvel::Native::ShellArgv;

// A null-closed array over strings the caller keeps.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        // Points into the string itself, and a short string's characters lie inside the
        // std::string object. Changing a string or reallocating the vector leaves the array stale.
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// env is taken by value because the pointers need writable strings, which live here until the call
// is over. The paths are copied out before the list is freed.
std::vector<std::string> Candidates(const std::string& command, std::vector<std::string> env, int* unfound)
{
    std::vector<char*> envp = Pointers(env);
    char** list = SearchCandidates(command.c_str(), envp.data(), unfound);
    EXPECT_NE(list, nullptr);
    std::vector<std::string> paths = NativeTest::StringsOf(list);
    free(list);
    return paths;
}

std::string DefaultSearchPath()
{
    // With a null buffer confstr returns the size needed, including the closing null.
    // "/bin:/usr/bin" gives 14 for 13 characters, so the resize below drops the last one.
    std::string value(confstr(_CS_PATH, nullptr, 0), '\0');
    confstr(_CS_PATH, value.data(), value.size());
    value.resize(value.size() - 1);
    return value;
}

TEST(ExecSearch, SearchPathIsTheFirstPathEntry)
{
    // The first two entries catch a match on the start of a name or in its middle; the last shows
    // that the first of two PATH entries wins.
    std::vector<std::string> env = {"PATHS=/no", "QV_PATH=/no", "PATH=/first", "PATH=/second"};
    std::vector<char*> envp = Pointers(env);
    EXPECT_STREQ(SearchPathOf(envp.data()), "/first");
    std::vector<std::string> none = {"HOME=/home"};
    std::vector<char*> nonep = Pointers(none);
    EXPECT_EQ(SearchPathOf(nonep.data()), DefaultSearchPath());
    EXPECT_EQ(SearchPathOf(nullptr), DefaultSearchPath());
}

TEST(ExecSearch, CandidatesInSearchOrder)
{
    // PATH_MAX + 1 characters before "/tool" is even added, so no candidate can be built from it.
    const std::string tooLongDirectory = "/" + std::string(PATH_MAX, 'd');
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> env;
        std::vector<std::string> paths;
        // The errno handed back through the out pointer: ENAMETOOLONG for a name over NAME_MAX,
        // ENOENT in the other cases, even when the list of paths is not empty.
        int unfound;
    } cases[] = {
        {"each entry", "tool", {"PATH=/a:/b/c"}, {"/a/tool", "/b/c/tool"}, ENOENT},
        {"empty entries are the working directory",
         "tool",
         {"PATH=:/a::/b:"},
         {"tool", "/a/tool", "tool", "/b/tool", "tool"},
         ENOENT},
        {"an empty search path is the working directory", "tool", {"PATH="}, {"tool"}, ENOENT},
        {"relative entries stay relative", "tool", {"PATH=bin:../x"}, {"bin/tool", "../x/tool"}, ENOENT},
        {"a slash: the command alone", "./tool", {"PATH=/a"}, {"./tool"}, ENOENT},
        {"an absolute command", "/bin/tool", {"PATH=/a"}, {"/bin/tool"}, ENOENT},
        {"a slash inside", "sub/tool", {"PATH=/a"}, {"sub/tool"}, ENOENT},
        {"an empty command tries nothing", "", {"PATH=/a"}, {}, ENOENT},
        {"a name beyond NAME_MAX", std::string(NAME_MAX + 1, 'n'), {"PATH=/a"}, {}, ENAMETOOLONG},
        {"a name of NAME_MAX", std::string(NAME_MAX, 'n'), {"PATH=/a"}, {"/a/" + std::string(NAME_MAX, 'n')}, ENOENT},
        {"an entry too long is left out", "tool", {"PATH=" + tooLongDirectory + ":/a"}, {"/a/tool"}, ENOENT},
        {"only entries too long", "tool", {"PATH=" + tooLongDirectory}, {}, ENOENT},
    };
    for (const Case& c : cases) {
        // Neither expected value is 0, so a call that leaves unfound alone fails the check.
        int unfound = 0;
        EXPECT_EQ(Candidates(c.command, c.env, &unfound), c.paths) << c.name;
        EXPECT_EQ(unfound, c.unfound) << c.name;
    }
}

TEST(ExecSearch, NoPathEntrySearchesTheDefaultPath)
{
    std::vector<std::string> expected;
    std::string path = DefaultSearchPath();
    // Splits at colons without a loop condition, since the last entry has to be added before the
    // loop ends, even when it is empty after a trailing colon. "/bin:/usr/bin" takes "/bin" from
    // 0, then "/usr/bin" from 5, and stops there.
    for (size_t start = 0;;) {
        size_t colon = path.find(':', start);
        std::string entry = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        expected.push_back(entry.empty() ? "tool" : entry + "/tool");
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    int unfound = 0;
    EXPECT_EQ(Candidates("tool", {"HOME=/home"}, &unfound), expected);
}

TEST(ExecSearch, ShellArgumentsShiftTheCommandLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::vector<std::string> rest; // after the shell and the file's slot
    } cases[] = {
        {"no arguments", {}, {}},
        {"the program name alone", {"tool"}, {}},
        {"arguments", {"tool", "one", "", "three"}, {"one", "", "three"}},
    };
    for (Case& c : cases) {
        std::vector<char*> argv = Pointers(c.argv);
        char** shell = ShellArgv(argv.data());
        ASSERT_NE(shell, nullptr) << c.name;
        EXPECT_STREQ(shell[0], "/bin/sh") << c.name;
        // The slot is null here, so the array cannot be read as a plain null-closed list from its
        // start.
        EXPECT_EQ(shell[1], nullptr) << c.name;
        // Starts behind the slot. {"tool", "one", "", "three"} becomes "/bin/sh", null, "one", "",
        // "three", null: the program name is dropped and the empty argument stays.
        EXPECT_EQ(NativeTest::StringsOf(shell + 2), c.rest) << c.name;
        EXPECT_EQ(shell[2 + c.rest.size()], nullptr) << c.name;
        // The same strings as argv's, not copies.
        for (size_t i = 0; i < c.rest.size(); ++i) {
            EXPECT_EQ(shell[2 + i], argv[1 + i]) << c.name;
        }
        // Releases the array alone; the argument strings still belong to c.argv.
        free(shell);
    }
}

} // namespace
