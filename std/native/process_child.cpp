// The child of a start: a clone with CLONE_VM | CLONE_VFORK onto a stack of its own. Until it
// executes, the child runs on the parent's memory with the calling thread's thread pointer, and
// the parent's thread waits. So the child code takes no lock, allocates nothing, writes no
// memory the parent reads later, and enters the kernel only through syscall(): the C library's
// wrappers and a sanitizer's interceptors keep state in that shared memory (a sanitizer also
// intercepts _exit), and the child code is built without sanitizer instrumentation for the
// same reason. The one shared thing it writes is errno, which the parent sets afterwards.
#include "std/native/process_child.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <gnu/lib-names.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__clang__)
#define QV_CHILD_CODE __attribute__((disable_sanitizer_instrumentation, no_sanitize("address", "thread", "undefined")))
#else
#define QV_CHILD_CODE __attribute__((no_sanitize("address", "thread", "undefined")))
#endif

namespace Quorvel::Native {

namespace {

// The kernel's signal set (64 signals) and sigaction record; every target here has the
// restorer field.
constexpr int kKernelSignals = 64;
constexpr long kKernelSigsetBytes = kKernelSignals / 8;
using KernelSigset = unsigned long[kKernelSigsetBytes / sizeof(unsigned long)];
struct KernelSigaction {
    uintptr_t handler;
    unsigned long flags;
    uintptr_t restorer;
    KernelSigset mask;
};
constexpr uintptr_t kDefaultHandler = 0; // SIG_DFL
constexpr uintptr_t kIgnoreHandler = 1;  // SIG_IGN
constexpr KernelSigaction kDefaultAction{};
constexpr KernelSigset kNoSignals{};

// The child's frames: a few hundred bytes, and room for the dynamic linker's first binding of
// syscall() with the processor's whole register state saved.
constexpr size_t kChildStackBytes = 64 * 1024;

template <typename T>
QV_CHILD_CODE long Arg(T value)
{
    if constexpr (std::is_null_pointer_v<T>) {
        return 0;
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<long>(value);
    } else {
        return static_cast<long>(value);
    }
}

// A system call: its result, or -1 with errno.
template <typename... Args>
QV_CHILD_CODE long Sys(long number, Args... args)
{
    return syscall(number, Arg(args)...);
}

// Reports code through the status pipe and ends with status 255.
[[noreturn]] QV_CHILD_CODE void Fail(int statusWrite, int code)
{
    unsigned char byte = static_cast<unsigned char>(code != 0 ? code : EINVAL);
    while (Sys(SYS_write, statusWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    for (;;) {
        Sys(SYS_exit_group, 255);
    }
}

// A handler is the parent's code on the parent's memory (the child shares memory but not
// dispositions): each goes back to the default, so that a signal before exec acts on the child
// as on any program. Ignored signals stay ignored, as exec keeps them.
QV_CHILD_CODE void ResetHandlers(int statusWrite)
{
    for (int sig = 1; sig <= kKernelSignals; ++sig) {
        KernelSigaction current;
        if (sig == SIGKILL || sig == SIGSTOP ||
            Sys(SYS_rt_sigaction, sig, nullptr, &current, kKernelSigsetBytes) != 0) {
            continue; // fixed, or a number this kernel (or emulator) does not offer
        }
        if (current.handler != kDefaultHandler && current.handler != kIgnoreHandler &&
            Sys(SYS_rt_sigaction, sig, &kDefaultAction, nullptr, kKernelSigsetBytes) != 0) {
            Fail(statusWrite, errno);
        }
    }
}

// The errors after which execvp goes on with the next directory of the search path.
QV_CHILD_CODE bool SearchGoesOn(int error)
{
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ESTALE:
        case ENODEV:
        case ETIMEDOUT: return true;
        default: return false;
    }
}

// Executes the first candidate that runs; a denied one is remembered and the search goes on.
// A file the kernel cannot execute for its format runs through the shell, and that ends the
// search.
[[noreturn]] QV_CHILD_CODE void Execute(const ChildPlan& plan)
{
    int error = plan.unfound;
    bool denied = false;
    for (char* const* path = plan.candidates; *path != nullptr; ++path) {
        Sys(SYS_execve, *path, plan.argv, plan.envp);
        error = errno;
        if (error == ENOEXEC) {
            plan.shellArgv[1] = *path;
            Sys(SYS_execve, plan.shellArgv[0], plan.shellArgv, plan.envp);
            Fail(plan.statusWrite, errno);
        }
        if (error == EACCES) {
            denied = true;
        } else if (!SearchGoesOn(error)) {
            Fail(plan.statusWrite, error);
        }
    }
    Fail(plan.statusWrite, denied ? EACCES : error);
}

[[noreturn]] QV_CHILD_CODE void RunChild(const ChildPlan& plan)
{
    ResetHandlers(plan.statusWrite);
    if (Sys(SYS_rt_sigprocmask, SIG_SETMASK, kNoSignals, nullptr, kKernelSigsetBytes) != 0) {
        Fail(plan.statusWrite, errno);
    }
    Sys(SYS_close, plan.statusRead);
    int source[kStreams];
    for (int i = 0; i < kStreams; ++i) {
        if (plan.streams[i].piped) {
            Sys(SYS_close, plan.streams[i].parent);
        }
        source[i] = plan.streams[i].child;
    }
    // A source among 0..2 that is not its own target moves above them first, so that placing
    // one stream never overwrites the source of another.
    for (int i = 0; i < kStreams; ++i) {
        if (source[i] >= 0 && source[i] < kStreams && source[i] != i) {
            source[i] = static_cast<int>(Sys(SYS_fcntl, source[i], F_DUPFD_CLOEXEC, kStreams));
            if (source[i] < 0) {
                Fail(plan.statusWrite, errno);
            }
        }
    }
    for (int i = 0; i < kStreams; ++i) {
        // The copy dup3 makes has no close-on-exec; a source already in place gets it cleared.
        long placed = source[i] == i ? Sys(SYS_fcntl, i, F_SETFD, 0) : Sys(SYS_dup3, source[i], i, 0);
        if (placed < 0) {
            Fail(plan.statusWrite, errno);
        }
    }
    if (plan.cwd != nullptr && Sys(SYS_chdir, plan.cwd) != 0) {
        Fail(plan.statusWrite, errno);
    }
    Execute(plan);
}

QV_CHILD_CODE int ChildMain(void* plan)
{
    RunChild(*static_cast<const ChildPlan*>(plan));
}

using CloneCall = int (*)(int (*)(void*), void*, int, void*, ...);

// The C library's own clone. A sanitizer's interceptor of it takes every clone for a fork and
// runs its after-fork bookkeeping in the child, which here writes the parent's state.
CloneCall LibraryClone()
{
    static const CloneCall call = [] {
        void* library = dlopen(LIBC_SO, RTLD_NOW | RTLD_NOLOAD);
        void* found = library != nullptr ? dlsym(library, "clone") : nullptr;
        return found != nullptr ? reinterpret_cast<CloneCall>(found) : &clone;
    }();
    return call;
}

} // namespace

pid_t StartChild(ChildPlan* plan)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = kChildStackBytes + page;
    const CloneCall cloneCall = LibraryClone();
    void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return -1;
    }
    pid_t pid = -1;
    // The lowest page is the guard: a child running past its stack faults instead of writing
    // the parent's memory below.
    int error = mprotect(stack, page, PROT_NONE) == 0 ? 0 : errno;
    if (error == 0) {
        // A handler run in the child before it resets them would be the parent's code on the
        // parent's memory: every signal stays blocked until then.
        sigset_t all;
        sigset_t saved;
        sigfillset(&all);
        error = pthread_sigmask(SIG_SETMASK, &all, &saved);
        if (error == 0) {
            pid = cloneCall(ChildMain, static_cast<char*>(stack) + size, CLONE_VM | CLONE_VFORK | SIGCHLD, plan);
            error = pid < 0 ? errno : 0;
            pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        }
    }
    munmap(stack, size);
    errno = error;
    return pid;
}

} // namespace Quorvel::Native
