/*
 * Covers the differences between TCP, Unix-domain and UDP sockets so that callers can run the same
 * steps for each. A server binds the result of BindAddress and then asks BoundAddress where
 * clients should connect, because an internet port is known only after the bind.
 */
#include "bench/sockets/echo_kind.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace SocketsBench {

int DomainOf(Kind kind)
{
    return kind == Kind::Unix ? AF_UNIX : AF_INET;
}

int TypeOf(Kind kind)
{
    return IsDatagram(kind) ? SOCK_DGRAM : SOCK_STREAM;
}

Address BindAddress(Kind kind)
{
    Address address;
    if (kind == Kind::Unix) {
        static std::atomic<int> next{0};
        auto* un = reinterpret_cast<sockaddr_un*>(&address.storage);
        un->sun_family = AF_UNIX;
        // An abstract name: a 0 byte, then text unique to this process and server.
        int length = std::snprintf(un->sun_path + 1, sizeof un->sun_path - 1, "qv-sockets-bench-%d-%d",
                                   static_cast<int>(getpid()), next.fetch_add(1));
        // Abstract names are compared by length, without a terminator, so the count must be exact:
        // with sun_path at offset 2, process 1234 and counter 0 give 2 + 1 + 23 = 26.
        address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&address.storage);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.length = sizeof(sockaddr_in);
    }
    return address;
}

Address BoundAddress(int fd)
{
    Address address;
    address.length = sizeof address.storage;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address.storage), &address.length);
    return address;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "bench-sockets: %s\n", what);
    std::abort();
}

void NoDelay(Kind kind, int fd)
{
    if (kind == Kind::Tcp) {
        int on = 1;
        // Otherwise Nagle's algorithm could hold a small message back until earlier data is
        // acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
}

void EchoAvailable(Kind kind, int fd)
{
    char buffer[4 * kSize];
    Address from;
    for (;;) {
        // recvfrom overwrites the length with the sender's size, so the full room is restored
        // before each call.
        from.length = sizeof from.storage;
        // With a null address, sendto below acts as a plain send on the connected stream.
        sockaddr* sender = IsDatagram(kind) ? reinterpret_cast<sockaddr*>(&from.storage) : nullptr;
        ssize_t got = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, sender,
                               sender != nullptr ? &from.length : nullptr);
        if (got <= 0) {
            return;
        }
        sendto(fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL | MSG_DONTWAIT, sender,
               sender != nullptr ? from.length : 0);
    }
}

} // namespace SocketsBench
