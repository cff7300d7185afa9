// The socket kinds of the echo benchmark and what both servers and the client share about them:
// the family and type, the address a server binds, and a plain socket's echo of one message.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <vector>

namespace SocketsBench {

constexpr uint32_t kSize = 64; // bytes per message

enum class Kind : int64_t { Tcp = 0, Unix = 1, Udp = 2 };

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

int DomainOf(Kind kind);
int TypeOf(Kind kind);
inline bool IsDatagram(Kind kind)
{
    return kind == Kind::Udp;
}

// What a server binds: 127.0.0.1 port 0, or for Unix-domain a fresh abstract name.
Address BindAddress(Kind kind);
// The address `fd` is bound to (the port or name the kernel gave it).
Address BoundAddress(int fd);
// Ends the benchmark with a line on standard error: a set-up step failed or a message was lost.
[[noreturn]] void Fail(const char* what);

// TCP_NODELAY on a TCP socket; nothing for the other kinds.
void NoDelay(Kind kind, int fd);

// The plain loop's turn on a ready socket: receives what is there and echoes it back (a
// datagram to its sender), until the socket would block or reports the end.
void EchoAvailable(Kind kind, int fd);

} // namespace SocketsBench
