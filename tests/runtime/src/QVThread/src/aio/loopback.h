// Test helpers of the socket tests: a schedule for the program, a closure run on one of its
// user threads, loopback addresses and a listening TCP socket made through the TCP table.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/tcpsock/src/tcpsock_common.h"
#include "tests/platform/scheduler/qvthread_runner.h"

namespace Quorvel::Scheduler::Testing {

// A table's 22 slots as words, in order.
inline std::vector<void*> SlotsOf(const SockCommHooks& hooks)
{
    auto* words = reinterpret_cast<void* const*>(&hooks);
    return std::vector<void*>(words, words + sizeof(SockCommHooks) / sizeof(void*));
}

template <typename F>
void* Word(F function)
{
    return reinterpret_cast<void*>(function);
}

// The descriptors the process has open.
inline int OpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count - 1; // the directory's own
}

// Two processors, for the whole program.
inline QV_Schedule* SocketSchedule()
{
    static QV_Schedule* schedule = NewSchedule(2);
    return schedule;
}

inline void OnUserThread(std::function<void()> body)
{
    QVThreadTask task(SocketSchedule(), std::move(body));
    task.Wait();
}

// The TCP table. The call of its constructor names the TCP object, so that a test linked with
// the static archive gets the object (whose constructor has registered the table at load).
inline const SockCommHooks& Tcp()
{
    const SockCommHooks* tcp = SockCommHooksOf(NET_TYPE_TCP);
    if (tcp == nullptr) {
        QV_VRT_TcpsockInit();
        tcp = SockCommHooksOf(NET_TYPE_TCP);
    }
    return *tcp;
}

// The loopback address of `family` (AF_INET or AF_INET6) with `port` (host order).
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    SockAddr View() { return SockAddr{&storage, length}; }
    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

inline Address Loopback(int family, uint16_t port = 0)
{
    Address address;
    if (family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        v6->sin6_port = htons(port);
        address.length = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4->sin_port = htons(port);
        address.length = sizeof(sockaddr_in);
    }
    return address;
}

inline uint16_t PortOf(const Address& address)
{
    return ntohs(address.storage.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_port
                     : reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_port);
}

// Whether the machine has the family's loopback address (containers may lack ::1).
inline bool HasLoopback(int family)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    Address address = Loopback(family);
    bool bound = bind(fd, address.Raw(), address.length) == 0;
    close(fd);
    return bound;
}

// A TCP socket listening on the family's loopback address (an ephemeral port), made through
// the TCP table on a user thread; `address` receives where it listens. -1 on a failure.
inline int ListenOn(int family, Address* address, int backlog = 128)
{
    int error = 0;
    int fd = Tcp().createSocket(family, SOCK_STREAM, 0, &error);
    if (fd < 0) {
        return -1;
    }
    *address = Loopback(family);
    SockAddr view = address->View();
    if (Tcp().bind(fd, &view, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address->storage), &address->length) != 0) {
        Tcp().close(fd);
        return -1;
    }
    return fd;
}

// A TCP socket connected to `to` through the TCP table; -1 on a failure.
inline int ConnectTo(Address to)
{
    int error = 0;
    int fd = Tcp().createSocket(to.storage.ss_family, SOCK_STREAM, 0, &error);
    if (fd < 0) {
        return -1;
    }
    SockAddr peer = to.View();
    if (Tcp().connect(fd, nullptr, &peer, SOCK_TIMEOUT_NONE) != 0) {
        Tcp().close(fd);
        return -1;
    }
    return fd;
}

} // namespace Quorvel::Scheduler::Testing
