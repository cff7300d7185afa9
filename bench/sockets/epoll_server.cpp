/*
 * Echoes messages on plain threads, each waiting on its own epoll and draining the sockets it
 * reports. Deal registers the sockets, called by the constructor for datagrams and by the acceptor
 * thread for streams. The destructor joins the acceptor first, so a stream server can end only
 * after all expected clients have connected.
 */
#include "bench/sockets/epoll_server.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace SocketsBench {

namespace {

int BoundSocket(Kind kind, int flags, Address* bound)
{
    int fd = socket(DomainOf(kind), TypeOf(kind) | flags | SOCK_CLOEXEC, 0);
    Address address = BindAddress(kind);
    bind(fd, address.Get(), address.length);
    *bound = BoundAddress(fd);
    return fd;
}

} // namespace

EpollServer::EpollServer(Kind kind, int threads, int sockets) : kind_(kind), sockets_(sockets)
{
    // The epolls must exist before the first Deal, which takes the socket index modulo their
    // number.
    for (int t = 0; t < threads; ++t) {
        loops_.push_back(epoll_create1(EPOLL_CLOEXEC));
    }
    if (IsDatagram(kind)) {
        endpoints_.resize(static_cast<size_t>(sockets));
        for (int i = 0; i < sockets; ++i) {
            Deal(i, BoundSocket(kind, SOCK_NONBLOCK, &endpoints_[static_cast<size_t>(i)]));
        }
    } else {
        endpoints_.resize(1);
        // No SOCK_NONBLOCK here, so Accept sleeps in accept4 until a client connects.
        listen_ = BoundSocket(kind, 0, &endpoints_[0]);
        listen(listen_, 128);
        acceptor_ = std::thread([this] { Accept(); });
    }
    for (int epfd : loops_) {
        threads_.emplace_back([this, epfd] { Loop(epfd); });
    }
}

EpollServer::~EpollServer()
{
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    stop_.store(true);
    for (std::thread& thread : threads_) {
        thread.join();
    }
    for (int epfd : loops_) {
        close(epfd);
    }
    for (int fd : served_) {
        close(fd);
    }
    if (listen_ >= 0) {
        close(listen_);
    }
}

void EpollServer::Deal(int i, int fd)
{
    NoDelay(kind_, fd);
    served_.push_back(fd);
    // Edge-triggered: data left unread would not be reported again by itself, so Loop relies on
    // EchoAvailable reading until the socket would block.
    epoll_event event{EPOLLIN | EPOLLET, {}};
    event.data.fd = fd;
    epoll_ctl(loops_[static_cast<size_t>(i) % loops_.size()], EPOLL_CTL_ADD, fd, &event);
}

void EpollServer::Accept()
{
    for (int i = 0; i < sockets_; ++i) {
        Deal(i, accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    }
}

void EpollServer::Loop(int epfd)
{
    epoll_event events[64];
    while (!stop_.load(std::memory_order_relaxed)) {
        // The 10 ms limit lets an idle loop notice stop_, since nothing else wakes it for that.
        int n = epoll_wait(epfd, events, 64, 10);
        for (int e = 0; e < n; ++e) {
            EchoAvailable(kind_, events[e].data.fd);
        }
    }
}

} // namespace SocketsBench
