// The child of a start, from its creation up to exec: a vfork-style clone that shares the
// parent's memory until it executes, so everything it uses is prepared by the parent.
#pragma once

#include <sys/types.h>

namespace Quorvel::Native {

constexpr int kStreams = 3; // standard input, output, error

// One standard stream of the child: the descriptor it gets, and the parent's end of a pipe.
struct Stream {
    int child = -1;
    int parent = -1;
    bool piped = false;
};

// What the child needs, all of it prepared before the clone. The child writes no memory the
// parent reads afterwards: only slot 1 of shellArgv, which the parent frees unread.
struct ChildPlan {
    Stream streams[kStreams];
    int statusRead = -1;
    int statusWrite = -1;
    const char* cwd = nullptr;
    char* const* candidates = nullptr; // paths to execute in order (SearchCandidates)
    int unfound = 0;                   // the error when no candidate is tried
    char* const* argv = nullptr;
    char* const* envp = nullptr; // the program's environment
    char** shellArgv = nullptr;  // ShellArgv(argv)
};

// Creates the child, which sets up its streams and working directory and executes the first
// candidate it can, or writes its error number's low byte to plan.statusWrite and ends with
// status 255. Returns once the child has executed or ended (or, under an emulator that makes
// the clone a plain fork, at once): the pid, or -1 with errno when no child was created. The
// caller's signal mask is the same afterwards.
pid_t StartChild(ChildPlan* plan);

} // namespace Quorvel::Native
