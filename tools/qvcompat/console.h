// Console output of qvcompat: error and info lines, the usage text and the version lines.
// Every line ends with a newline and a flush of its stream.
#pragma once

#include <string_view>

// One error line on standard error: ERROR_PREFIX, then the pieces in order.
void PrintError(std::string_view message);
void PrintError(std::string_view message, std::string_view text);
void PrintError(std::string_view message, std::string_view text, std::string_view message2);

// One info line on standard output: INFO_PREFIX and the text.
void PrintInfo(std::string_view text);

// The usage text on standard output.
void PrintUsage();

// The two version lines on standard output.
void PrintVersion();

// A line without prefix on standard output.
void PrintLine(std::string_view text);
