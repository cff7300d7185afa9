// The text of a socket address in the kinds' log lines.
#pragma once

#include <sys/socket.h>

#include <cstddef>

namespace Quorvel::Scheduler {

constexpr size_t SOCK_ADDR_TEXT_SIZE = 46; // an IPv6 address with its terminator

struct SockAddrText {
    char ip[SOCK_ADDR_TEXT_SIZE];
    unsigned port; // host order
};

// The IPv6 (family 10) or IPv4 (family 2) address and its port, read only when `addrLen`
// covers the family's whole struct; an empty address and port 0 for a null address, a shorter
// length or any other family.
SockAddrText SockAddrFormat(const sockaddr* addr, socklen_t addrLen);

} // namespace Quorvel::Scheduler
