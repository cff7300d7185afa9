// The peer: plain echo loops on 1 or more OS threads, one edge-triggered epoll each, sockets
// dealt out to the loops in turn. A stream server accepts its connections on a thread of its
// own; a datagram server has one bound socket per client socket.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "bench/sockets/echo_kind.h"

namespace SocketsBench {

class EpollServer {
public:
    EpollServer(Kind kind, int threads, int sockets);
    ~EpollServer();
    EpollServer(const EpollServer&) = delete;
    EpollServer& operator=(const EpollServer&) = delete;

    const std::vector<Address>& Endpoints() const { return endpoints_; }

private:
    void Deal(int i, int fd);
    void Accept();
    void Loop(int epfd);

    Kind kind_;
    int sockets_;
    int listen_ = -1;
    std::vector<Address> endpoints_;
    std::vector<int> loops_;
    std::vector<int> served_;
    std::thread acceptor_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
};

} // namespace SocketsBench
