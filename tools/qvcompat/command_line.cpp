// The command line and environment of qvcompat.
#include "tools/qvcompat/command_line.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "quorvel/basic/file_util.h"
#include "tools/qvcompat/console.h"
#include "tools/qvcompat/consts/program_constants.h"

namespace {

// Turns the argument vector and the environment into settings on a QvComplienceChecker.
// ParseArguments drives the work: it checks QUORVEL_HOME, lets ParseOptions look up each word in
// the two handler tables, picks the default modes, checks both .qvo paths and finally calls
// LocateModulesDir. Handlers write straight into the checker, so options taken before an error or
// a -h stay applied. The int result tells the caller whether to go on.
constexpr std::string_view QVO_SUFFIX = ".qvo";
constexpr std::string_view MODULES_SUBDIR = "/modules/";
constexpr const char* QUORVEL_PATH_VARIABLE = "QUORVEL_PATH";

// Sets `path` unless it was already given; true when it was.
bool SetPathOnce(std::string& path, const OptionArgument& argument)
{
    // A non-empty path is the only mark of an earlier use, so no separate flag has to be kept.
    if (!path.empty()) {
        return true;
    }
    path = std::get<const char*>(argument);
    return false;
}

bool IsOptionWord(const std::string& argument)
{
    // Knows only the words in the two tables; -h and -v are matched by hand in ParseOptions and
    // count here as ordinary values.
    return VALUE_OPTION_HANDLERS.count(argument) != 0 || FLAG_OPTION_HANDLERS.count(argument) != 0;
}

bool IsQvoPath(const std::string& path)
{
    // The length test comes first because the subtraction would wrap for a shorter path. An empty
    // path fails, which is how ParseArguments notices a missing option.
    return path.size() >= QVO_SUFFIX.size() &&
        path.compare(path.size() - QVO_SUFFIX.size(), QVO_SUFFIX.size(), QVO_SUFFIX) == 0;
}

// Step 1 of the parse: QUORVEL_HOME must be set and resolvable.
bool CheckQuorvelHome(const char* const* envp)
{
    EnvironmentMap environment = BuildEnvironmentMap(envp);
    auto home = environment.find(Quorvel::QUORVEL_HOME);
    if (home == environment.end()) {
        PrintError("Can not find QUORVEL_HOME, please setup QUORVEL_HOME");
        return false;
    }
    if (Quorvel::FileUtil::GetAbsPath(home->second).empty()) {
        PrintError("Can not find realpath of QUORVEL_HOME, please setup QUORVEL_HOME");
        return false;
    }
    return true;
}

// Walks the options left to right; PARSE_CONTINUE when all were taken.
int ParseOptions(int argc, const char* const* argv, QvComplienceChecker& checker)
{
    // Index 0 is the program name. For "qvcompat --old a.qvo --new b.qvo --api" the index runs 1,
    // 3, 5 and ends at 6.
    int i = 1;
    while (i < argc) {
        std::string argument = argv[i];
        if (argument == "-v") {
            PrintVersion();
            return PARSE_DONE;
        }
        if (argument == "-h") {
            PrintUsage();
            return PARSE_DONE;
        }
        if (auto value = VALUE_OPTION_HANDLERS.find(argument); value != VALUE_OPTION_HANDLERS.end()) {
            // The bounds test must precede the read of the next word. "--old --new b.qvo" is
            // refused here, since --new is itself an option word.
            if (i + 1 >= argc || IsOptionWord(argv[i + 1])) {
                PrintError("Option that requires an argument: ", argument);
                return PARSE_ERROR;
            }
            if (value->second(checker, OptionArgument(argv[i + 1]))) {
                PrintError("Argument: ", argument, ", used more than once!");
                return PARSE_ERROR;
            }
            i += 2;
            continue;
        }
        if (auto flag = FLAG_OPTION_HANDLERS.find(argument); flag != FLAG_OPTION_HANDLERS.end()) {
            // Flags carry no value, so the index moves by one; repeating a flag just stores true
            // again.
            flag->second(checker, OptionArgument(true));
            ++i;
            continue;
        }
        PrintError("Illegal option: ", argument);
        PrintLine("Try: 'qvcompat -h' for more information.");
        return PARSE_ERROR;
    }
    return PARSE_CONTINUE;
}

} // namespace

// Returning true means "already given" and ends the parse. --import-path returns false each time,
// so it may be repeated and its paths keep their order.
const std::unordered_map<std::string, OptionHandler> VALUE_OPTION_HANDLERS = {
    {"--old", [](QvComplienceChecker& c, const OptionArgument& a) { return SetPathOnce(c.oldPath, a); }},
    {"--new", [](QvComplienceChecker& c, const OptionArgument& a) { return SetPathOnce(c.newPath, a); }},
    {"--import-path",
     [](QvComplienceChecker& c, const OptionArgument& a) {
         c.importPaths.emplace_back(std::get<const char*>(a));
         return false;
     }},
};

const std::unordered_map<std::string, FlagHandler> FLAG_OPTION_HANDLERS = {
    {"--api", [](QvComplienceChecker& c, const OptionArgument& a) { c.api = std::get<bool>(a); }},
    {"--abi", [](QvComplienceChecker& c, const OptionArgument& a) { c.abi = std::get<bool>(a); }},
};

EnvironmentMap BuildEnvironmentMap(const char* const* envp)
{
    EnvironmentMap environment;
    if (envp == nullptr) {
        return environment;
    }
    for (const char* const* entry = envp; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Splits at the first "=", so "A=b=c" gives "A" and "b=c".
        auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

void LocateModulesDir(const char* const* envp, QvComplienceChecker& checker)
{
    namespace fs = std::filesystem;
    EnvironmentMap environment = BuildEnvironmentMap(envp);
    auto home = environment.find(Quorvel::QUORVEL_HOME);
    if (home == environment.end()) {
        return;
    }
    std::string realHome = Quorvel::FileUtil::GetAbsPath(home->second);
    if (realHome.empty()) {
        return;
    }
    // The subdirectory constant brings both slashes: "/q" becomes "/q/modules/", to which a bare
    // entry name can be appended.
    const std::string candidate = realHome + std::string(MODULES_SUBDIR);
    try {
        if (!fs::is_directory(candidate)) {
            return;
        }
        // The iteration order is unspecified, so with several subdirectories the one taken is not
        // fixed.
        for (const auto& entry : fs::directory_iterator(candidate)) {
            if (fs::is_directory(entry.path())) {
                checker.modulesDir = candidate + entry.path().filename().string();
                break;
            }
        }
    } catch (const fs::filesystem_error&) {
        return;
    }
    // Without a modules directory QUORVEL_PATH is not read either.
    if (checker.modulesDir.empty()) {
        return;
    }
    if (auto path = environment.find(QUORVEL_PATH_VARIABLE); path != environment.end()) {
        checker.searchPaths = Quorvel::FileUtil::SplitEnvironmentPaths(path->second);
    }
}

int ParseArguments(int argc, const char* const* argv, const char* const* envp, QvComplienceChecker& checker)
{
    // Runs before the options are looked at, so even -h and -v need a usable QUORVEL_HOME.
    if (!CheckQuorvelHome(envp)) {
        return PARSE_ERROR;
    }
    if (argc <= 1) {
        PrintUsage();
        return PARSE_DONE;
    }
    if (int result = ParseOptions(argc, argv, checker); result != PARSE_CONTINUE) {
        return result;
    }
    // Naming neither mode means both; naming one leaves the other off.
    if (!checker.api && !checker.abi) {
        checker.api = true;
        checker.abi = true;
    }
    if (!IsQvoPath(checker.oldPath)) {
        PrintError("Essential argument --old wrong or missing!");
        PrintUsage();
        return PARSE_ERROR;
    }
    if (!IsQvoPath(checker.newPath)) {
        PrintError("Essential argument --new wrong or missing!");
        PrintUsage();
        return PARSE_ERROR;
    }
    LocateModulesDir(envp, checker);
    return PARSE_CONTINUE;
}
