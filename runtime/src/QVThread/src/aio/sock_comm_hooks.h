// What the socket kinds and the socket layer share: the kind index, the address and keep-alive
// records, the 22 operation types of a kind's table and the table itself. A null slot means the
// kind does not offer that operation.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "runtime/src/QVThread/src/schdpoll.h" // SchdpollEventType: the direction of a wait or lock

enum SockNetType : int32_t {
    NET_TYPE_TCP = 0,
    NET_TYPE_UDP = 1,
    NET_TYPE_DOMAIN = 2,
    NET_TYPE_RAW = 3,
    NET_TYPE_BUTT = 4, // the number of kinds
};

typedef int SignedSocket;
typedef int SocketFlag;

struct SockAddr {
    sockaddr_storage* sockaddr; // the address, or null
    socklen_t addrLen;
};

struct SockKeepAliveCfg {
    uint32_t keepAlive; // 0 off, else on
    uint32_t idle;      // seconds before the first probe
    uint32_t interval;  // seconds between probes
    uint32_t count;     // probes before the connection is dropped
};

// What the `void*` of the blocking sendto and recvfrom slots points to: their buffer and its
// length (the non-blocking twins take the two as arguments).
struct SockIoBuf {
    void* buffer;
    uint32_t length;
};

// A time-out (nanoseconds) with every bit set waits without limit.
constexpr uint64_t SOCK_TIMEOUT_NONE = UINT64_MAX;
// The socket module's code for a socket type a kind does not take.
constexpr uint32_t SOCK_ERR_TYPE_INVALID = 0x100c0000;

typedef int (*SockBindHook)(SignedSocket fd, const SockAddr* addr, int backlog);
typedef int (*SockListenHook)(SignedSocket fd, int backlog);
typedef int (*SockAcceptHook)(SignedSocket fd, SignedSocket* out, SockAddr* peer, uint64_t timeout);
typedef int (*SockConnectHook)(SignedSocket fd, SockAddr* local, SockAddr* peer, uint64_t timeout);
typedef int (*SockDisconnectHook)(SignedSocket fd);
typedef int (*SockConnSendHook)(SignedSocket fd, const void* buffer, uint32_t length, SocketFlag flags, int* error,
                                uint64_t timeout);
typedef int (*SockSendNonBlockHook)(SignedSocket fd, const void* buffer, uint32_t length, SocketFlag flags, int* error);
typedef int (*SockWaitSendHook)(SignedSocket fd, uint64_t timeout);
typedef int (*SockConnRecvHook)(SignedSocket fd, void* buffer, uint32_t length, SocketFlag flags, int* error,
                                uint64_t timeout);
typedef int (*SockRecvNonBlockHook)(SignedSocket fd, void* buffer, uint32_t length, SocketFlag flags, int* error);
typedef int (*SockWaitRecvHook)(SignedSocket fd, uint64_t timeout);
typedef int (*SockCloseHook)(SignedSocket fd);
typedef int (*SockKeepAliveSetHook)(SignedSocket fd, const SockKeepAliveCfg* cfg);
typedef int (*SockAddrGetHook)(SignedSocket fd, SockAddr* addr, bool peer);
typedef int (*SockSendtoHook)(SignedSocket fd, void* ioBuf, SocketFlag flags, const SockAddr* to, int* error,
                              uint64_t timeout);
typedef int (*SockSendtoNonBlockHook)(int fd, const void* buffer, uint32_t length, SocketFlag flags, const SockAddr* to,
                                      int* error);
typedef int (*SockRecvfromHook)(SignedSocket fd, void* ioBuf, SocketFlag flags, SockAddr* from, int* error,
                                uint64_t timeout);
typedef int (*SockRecvfromNonBlockHook)(int fd, void* buffer, uint32_t length, SocketFlag flags, SockAddr* from,
                                        int* error);
typedef SignedSocket (*SockCreateSocketHook)(int domain, int type, int protocol, int* socketError);
typedef int (*SockOptionSetHook)(SignedSocket fd, int level, int optname, const void* value, socklen_t length);
typedef int (*SockOptionGetHook)(SignedSocket fd, int level, int optname, void* value, socklen_t* length);
typedef int (*SockShutdownHook)(SignedSocket fd);

struct SockCommHooks {
    SockBindHook bind;
    SockListenHook listen;
    SockAcceptHook accept;
    SockConnectHook connect;
    SockDisconnectHook disconnect;
    SockConnSendHook send;
    SockSendNonBlockHook sendNonBlock;
    SockWaitSendHook waitSend;
    SockConnRecvHook recv;
    SockRecvNonBlockHook recvNonBlock;
    SockWaitRecvHook waitRecv;
    SockCloseHook close;
    SockKeepAliveSetHook keepAliveSet;
    SockAddrGetHook sockAddrGet;
    SockSendtoHook sendto;
    SockSendtoNonBlockHook sendtoNonBlock;
    SockRecvfromHook recvfrom;
    SockRecvfromNonBlockHook recvfromNonBlock;
    SockCreateSocketHook createSocket;
    SockOptionSetHook optionSet;
    SockOptionGetHook optionGet;
    SockShutdownHook shutdown;
};
static_assert(sizeof(SockCommHooks) == 22 * sizeof(void*), "a table is 22 function pointers");
