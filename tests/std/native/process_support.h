// Starting the helper program (tests/std/native/process_helper.cpp) and talking to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "std/native/process_ffi_unix.h"

namespace NativeTest {

// The command line that runs the helper with `args` (the emulator first on cross targets).
std::vector<std::string> HelperArgv(const std::vector<std::string>& args);

// The arguments as the helper sees them: without the emulator in front.
std::vector<std::string> HelperSees(const std::vector<std::string>& argv);

// The environment as the helper sees it: without the entries the emulator adds ("-E NAME=value").
std::vector<std::string> WithoutEmulatorEntries(std::vector<std::string> environment);

// A ProcessStartInfo over strings it owns. Streams default to new pipes.
class StartSpec {
public:
    explicit StartSpec(std::vector<std::string> argv);
    StartSpec& Command(std::string command);
    StartSpec& Environment(std::vector<std::string> entries);
    StartSpec& WorkingDirectory(std::string path);
    StartSpec& Streams(int in, int out, int err);
    // Valid while the spec lives and is not changed.
    const ProcessStartInfo* Info();
    const std::vector<std::string>& Argv() const { return argv_; }

private:
    std::string command_;
    std::vector<std::string> argv_;
    std::vector<std::string> env_;
    bool hasEnv_ = false;
    std::string cwd_;
    bool hasCwd_ = false;
    std::vector<char*> argvPointers_;
    std::vector<char*> envPointers_;
    ProcessStartInfo info_{};
};

struct FreeRtnData {
    void operator()(ProcessRtnData* data) const { QV_OS_FreeProcessRtnData(data); }
};
using StartResult = std::unique_ptr<ProcessRtnData, FreeRtnData>;

StartResult Start(StartSpec& spec);

// What a child wrote on its output and error pipes.
struct Exchange {
    std::string out;
    std::string err;
    bool complete = false; // both pipes reached end of file in time
};

// Writes input to the child's input pipe (then closes it) while reading its output and error
// pipes to their end; every pipe in the result is closed afterwards and set to -1.
Exchange Communicate(ProcessRtnData* started, const std::string& input, int timeoutMs = 60000);

// The strings of a null-closed array (none for a null array).
std::vector<std::string> StringsOf(char* const* array);

// Strings of NUL-closed data ("a\0b\0" -> {"a", "b"}).
std::vector<std::string> SplitNul(const std::string& data);

} // namespace NativeTest
