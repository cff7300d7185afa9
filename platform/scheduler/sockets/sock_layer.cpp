// Socket creation and accept for the kinds, and the registry of their tables: each kind's
// load-time constructor copies its table here before any user thread exists; the tables are
// only read afterwards.
#include "platform/scheduler/sockets/sock_layer.h"

#include <atomic>
#include <cerrno>

namespace {

SockCommHooks tables[NET_TYPE_BUTT];
std::atomic<bool> registered[NET_TYPE_BUTT];

} // namespace

int SockCreateInternal(int domain, int type, int protocol, int* socketError)
{
    int fd = socket(domain, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        *socketError = errno;
    }
    return fd;
}

int SockAcceptInternal(int listenFd, sockaddr* addr, socklen_t* addrLen, int* acceptError, int* fcntlError)
{
    // accept4 configures the socket as it is made: there is no later step that could fail
    // with the descriptor open.
    *fcntlError = 0;
    for (;;) {
        int fd = accept4(listenFd, addr, addrLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EINTR) {
            *acceptError = errno;
            return -1;
        }
    }
}

QV_SCHED_API int QV_SockCommHooksReg(SockNetType kind, const SockCommHooks* hooks)
{
    if (static_cast<uint32_t>(kind) >= NET_TYPE_BUTT || hooks == nullptr) {
        return SOCK_ERR_KIND_INVALID;
    }
    tables[kind] = *hooks;
    registered[kind].store(true, std::memory_order_release);
    return 0;
}

namespace Quorvel::Scheduler {

const SockCommHooks* SockCommHooksOf(SockNetType kind)
{
    if (static_cast<uint32_t>(kind) >= NET_TYPE_BUTT || !registered[kind].load(std::memory_order_acquire)) {
        return nullptr;
    }
    return &tables[kind];
}

} // namespace Quorvel::Scheduler
