// Diagnostic prefixes: unit-local texts built from the colour strings ("<red>error<reset>: ").
#pragma once

#include <string>

#include "tools/qvcompat/consts/program_constants.h"

namespace Quorvel {

// Joins colour strings with label words at start-up, one private copy per including source file.
// The colour constants must be initialised first. Here the colon lies inside the coloured part.
static const std::string INTERNAL_ERROR_PREFIX = ANSI_COLOR_RED + "Internal Compiler Error: " + ANSI_COLOR_RESET;
static const std::string INTERNAL_ERROR_REPORT_TEXT =
    "\nPlease report this to Quorvel team and include the project. Error Code: ";
// The colour is reset before the colon, so just the word is coloured.
static const std::string ERROR_PREFIX = ANSI_COLOR_RED + "error" + ANSI_COLOR_RESET + ": ";
static const std::string WARNING_PREFIX = ANSI_COLOR_YELLOW + "warning" + ANSI_COLOR_RESET + ": ";
static const std::string INFO_PREFIX = ANSI_COLOR_GREEN + "info" + ANSI_COLOR_RESET + ": ";
static const std::string DEBUG_PREFIX = ANSI_COLOR_GREEN + "debug" + ANSI_COLOR_RESET + ": ";

} // namespace Quorvel
