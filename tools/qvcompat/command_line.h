// The command line and environment of qvcompat: option tables, handlers and the parser.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <variant>

#include "tools/qvcompat/qv_complience_checker.h"

// The value handed to an option handler: a flag, or an argument string of the argument vector.
using OptionArgument = std::variant<bool, const char*>;

// Handler of an option with a value; true when the option had been given before.
using OptionHandler = std::function<bool(QvComplienceChecker&, const OptionArgument&)>;
// Handler of a flag option.
using FlagHandler = std::function<void(QvComplienceChecker&, const OptionArgument&)>;

extern const std::unordered_map<std::string, OptionHandler> VALUE_OPTION_HANDLERS;
extern const std::unordered_map<std::string, FlagHandler> FLAG_OPTION_HANDLERS;

using EnvironmentMap = std::unordered_map<std::string, std::string>;

// Results of ParseArguments.
inline constexpr int PARSE_CONTINUE = 0;
inline constexpr int PARSE_ERROR = 1;
inline constexpr int PARSE_DONE = 2;

// "NAME=value" entries of a null-terminated environment vector; the first entry of a name wins,
// entries without "=" are skipped. A null vector gives an empty map.
EnvironmentMap BuildEnvironmentMap(const char* const* envp);

// Fills the record from the arguments and the environment: PARSE_CONTINUE (run), PARSE_ERROR
// (reported) or PARSE_DONE (usage or version printed).
int ParseArguments(int argc, const char* const* argv, const char* const* envp, QvComplienceChecker& checker);

// Sets modulesDir (and searchPaths from QUORVEL_PATH) from the first subdirectory of
// <real QUORVEL_HOME>/modules/; sets nothing when there is none or the file system fails.
void LocateModulesDir(const char* const* envp, QvComplienceChecker& checker);
