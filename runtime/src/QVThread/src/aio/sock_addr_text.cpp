/*
 * Turns a raw socket address into printable text and a host-order port, starting from a zeroed
 * result so that input it cannot read yields an empty string and port 0.
 */
#include "runtime/src/QVThread/src/aio/sock_addr_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace Quorvel::Scheduler {

SockAddrText SockAddrFormat(const sockaddr* addr, socklen_t addrLen)
{
    SockAddrText text{};
    if (addr == nullptr || addrLen < sizeof(sa_family_t)) {
        return text;
    }
    // Copied out rather than read through a cast pointer, so the caller's buffer needs no
    // particular alignment.
    sa_family_t family = 0;
    std::memcpy(&family, addr, sizeof family);
    if (family == AF_INET6 && addrLen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 v6;
        std::memcpy(&v6, addr, sizeof v6);
        if (inet_ntop(AF_INET6, &v6.sin6_addr, text.ip, sizeof text.ip) != nullptr) {
            text.port = ntohs(v6.sin6_port);
        }
    } else if (family == AF_INET && addrLen >= sizeof(sockaddr_in)) {
        sockaddr_in v4;
        std::memcpy(&v4, addr, sizeof v4);
        if (inet_ntop(AF_INET, &v4.sin_addr, text.ip, sizeof text.ip) != nullptr) {
            text.port = ntohs(v4.sin_port);
        }
    }
    return text;
}

} // namespace Quorvel::Scheduler
