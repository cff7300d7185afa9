// The body of qvcompat's main: parse, run, and turn every outcome into the exit status.
#pragma once

#include <functional>

// Parses the command line into a fresh record and runs the comparison: 0 after usage, version or
// a completed comparison, 1 after any error.
int QvCompatMain(int argc, const char* const* argv, const char* const* envp);

// Runs `body`; a NullPointerException escaping it is reported as one error line and gives 1.
int RunReportingNullPointer(const std::function<int()>& body);
