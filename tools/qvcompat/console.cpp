// Console output of qvcompat.
#include "tools/qvcompat/console.h"

#include <iostream>

#include "tools/qvcompat/consts/diag_prefixes.h"
#include "tools/qvcompat/version.h"

// Writes the tool's messages, errors to standard error and the rest to standard output. The
// shorter PrintError overloads pad with empty views and end in the three-piece one, so the prefix
// and stream are chosen in one place.
void PrintError(std::string_view message)
{
    PrintError(message, {}, {});
}

void PrintError(std::string_view message, std::string_view text)
{
    PrintError(message, text, {});
}

void PrintError(std::string_view message, std::string_view text, std::string_view message2)
{
    // The pieces are joined without separators, so callers put the spaces in their texts, as in
    // "Illegal option: ".
    std::cerr << Quorvel::ERROR_PREFIX << message << text << message2 << std::endl;
}

void PrintInfo(std::string_view text)
{
    std::cout << Quorvel::INFO_PREFIX << text << std::endl;
}

void PrintLine(std::string_view text)
{
    std::cout << text << std::endl;
}

void PrintUsage()
{
    // Views of string literals, built at compile time; a new line of help is just a new element.
    static constexpr std::string_view USAGE_LINES[] = {
        "Usage: ",
        "       qvcompat --old /path/to/old.qvo --new /path/to/new.qvo [--api] [--abi] [--import-path /path]",
        "Options:",
        "   -h                      Show usage",
        "                               eg: qvcompat -h",
        "   --old <value>           Path to the .qvo file corresponding to the old version of a Quorvel library.",
        "   --new <value>           Path to the .qvo file corresponding to the new version of a Quorvel library.",
        "                               eg: qvcompat --old filePathOld --new filePathNew",
        "   --import-path <value>   Add .qvo search path.",
        "   --api                   Enforces rules for API compatibility.",
        "   --abi                   Enforces rules for ABI compatibility.",
        "                               eg: qvcompat --old filePathOld --new filePathNew --api",
    };
    for (auto line : USAGE_LINES) {
        PrintLine(line);
    }
}

void PrintVersion()
{
    // Both lines print the same QVCOMPAT_VERSION, so the two versions cannot differ.
    std::cout << "Quorvel Compliance: " << QVCOMPAT_VERSION << std::endl;
    std::cout << "Quorvel Compiler: " << QVCOMPAT_VERSION << " (qvnative) Target: " << QVCOMPAT_TARGET << std::endl;
}
