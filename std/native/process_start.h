// The start of a child process behind QV_OS_StartProcess, with the parent's close of the
// child's pipe ends as a parameter so that tests can fail it or act between the child's
// creation and the status read.
#pragma once

#include <unistd.h>

#include "std/native/process_ffi_unix.h"

namespace Quorvel::Native {

// Size of ProcessRtnData::errorMessage.
constexpr size_t kProcessMessageSize = 200;

struct StartHooks {
    // Closes the parent's copy of a pipe end that the child uses.
    int (*closeChildEnd)(int fd) = ::close;
};

// The start steps: pipes (close-on-exec) and the status pipe, non-blocking flush of the
// standard streams, copies of argv and envp and the command search, the child (StartChild);
// the parent keeps the pid from then on and reads the exec outcome.
ProcessRtnData* StartProcess(const ProcessStartInfo* info, const StartHooks& hooks);

} // namespace Quorvel::Native
