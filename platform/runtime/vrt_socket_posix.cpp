// The runtime's socket calls over POSIX sockets, the stand-in until the scheduler's socket layer
// serves them: a call waits with ppoll and then transfers without blocking, so a time-out bounds
// the whole call, and a close shuts the socket down (a call waiting on it in another thread
// wakes and returns) and leaves the descriptor's close to the last call still using it, so that
// a number the system hands out again never meets a call made on the old socket.
#include "platform/runtime/vrt_socket.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class Registry {
public:
    // Counts a call on the handle's descriptor; false when it is no descriptor or is being closed.
    bool Enter(int64_t handle, int* fd)
    {
        if (handle < 0 || handle > INT_MAX) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        Use& use = uses_[static_cast<int>(handle)];
        if (use.closing) {
            return false;
        }
        ++use.calls;
        *fd = static_cast<int>(handle);
        return true;
    }

    void Leave(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = uses_.find(fd);
        if (--it->second.calls > 0) {
            return;
        }
        bool closing = it->second.closing;
        uses_.erase(it);
        if (closing) {
            close(fd);
        }
    }

    int32_t Close(int64_t handle)
    {
        if (handle < 0 || handle > INT_MAX) {
            return -EBADF;
        }
        int fd = static_cast<int>(handle);
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = uses_.find(fd);
        if (it != uses_.end() && it->second.closing) {
            return -EBADF;
        }
        // A descriptor that is no socket has no waiter to wake; its close still follows.
        shutdown(fd, SHUT_RDWR);
        if (it != uses_.end()) {
            it->second.closing = true;
            return 0;
        }
        // Linux releases the descriptor even when close reports EINTR.
        return close(fd) == 0 || errno == EINTR ? 0 : -errno;
    }

private:
    struct Use {
        int32_t calls = 0;
        bool closing = false;
    };
    std::mutex mutex_;
    std::unordered_map<int, Use> uses_;
};

// Never destroyed: a call may still run in a thread while the process exits.
Registry& Sockets()
{
    static Registry* registry = new Registry;
    return *registry;
}

int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The monotonic instant a call with this time-out gives up at; -1 for none.
int64_t DeadlineOf(int64_t timeout)
{
    if (timeout < 0) {
        return -1;
    }
    int64_t now = NowNs();
    return timeout > INT64_MAX - now ? INT64_MAX : now + timeout;
}

// 0 once the descriptor is ready for `events` (or has failed: the transfer then says how),
// -ETIMEDOUT once the deadline has passed, or the negated errno of ppoll.
int32_t WaitReady(int fd, short events, int64_t deadline)
{
    for (;;) {
        timespec left{};
        timespec* limit = nullptr;
        if (deadline >= 0) {
            int64_t ns = deadline - NowNs();
            if (ns < 0) {
                ns = 0;
            }
            left.tv_sec = static_cast<time_t>(ns / 1000000000);
            left.tv_nsec = static_cast<long>(ns % 1000000000);
            limit = &left;
        }
        pollfd entry{fd, events, 0};
        int ready = ppoll(&entry, 1, limit, nullptr);
        if (ready > 0) {
            return 0;
        }
        if (ready == 0) {
            return -ETIMEDOUT;
        }
        if (errno != EINTR) {
            return -errno;
        }
    }
}

// One call: wait, then transfer(fd) without blocking, again after a wake-up that found nothing.
template <typename Transfer>
int32_t Call(int64_t handle, int32_t n, short events, int64_t timeout, Transfer transfer)
{
    if (n < 0) {
        return -EINVAL;
    }
    int fd = -1;
    if (!Sockets().Enter(handle, &fd)) {
        return -EBADF;
    }
    int64_t deadline = DeadlineOf(timeout);
    int32_t result = 0;
    for (;;) {
        result = WaitReady(fd, events, deadline);
        if (result != 0) {
            break;
        }
        ssize_t moved = transfer(fd);
        if (moved >= 0) {
            result = static_cast<int32_t>(moved);
            break;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            result = -errno;
            break;
        }
    }
    Sockets().Leave(fd);
    return result;
}

bool FlagsOf(intptr_t word, int extra, int* flags)
{
    if (word < 0 || word > INT_MAX) {
        return false;
    }
    *flags = static_cast<int>(word) | extra;
    return true;
}

int32_t Receive(int64_t handle, uint8_t* buf, int32_t n, intptr_t flagWord, int64_t timeout)
{
    int flags = 0;
    if (!FlagsOf(flagWord, MSG_DONTWAIT, &flags)) {
        return -EINVAL;
    }
    return Call(handle, n, POLLIN, timeout, [&](int fd) { return recv(fd, buf, static_cast<size_t>(n), flags); });
}

int32_t Send(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flagWord, int64_t timeout)
{
    // A peer that has gone gives EPIPE rather than a signal that ends the process.
    int flags = 0;
    if (!FlagsOf(flagWord, MSG_DONTWAIT | MSG_NOSIGNAL, &flags)) {
        return -EINVAL;
    }
    return Call(handle, n, POLLOUT, timeout, [&](int fd) { return send(fd, buf, static_cast<size_t>(n), flags); });
}

} // namespace

int32_t QV_VRT_SockRecv(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags)
{
    return Receive(handle, buf, n, flags, -1);
}

int32_t QV_VRT_SockRecvTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout)
{
    return Receive(handle, buf, n, flags, timeout);
}

int32_t QV_VRT_SockRecvfromTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen,
                                   int64_t timeout)
{
    auto* from = reinterpret_cast<sockaddr*>(addr);
    auto* fromLen = reinterpret_cast<socklen_t*>(addrLen);
    return Call(handle, n, POLLIN, timeout,
                [&](int fd) { return recvfrom(fd, buf, static_cast<size_t>(n), MSG_DONTWAIT, from, fromLen); });
}

int32_t QV_VRT_SockSend(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags)
{
    return Send(handle, buf, n, flags, -1);
}

int32_t QV_VRT_SockSendTimeout(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout)
{
    return Send(handle, buf, n, flags, timeout);
}

int32_t QV_VRT_SockSendto(int64_t handle, const uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen)
{
    if (addrLen < 0 || addrLen > INT_MAX) {
        return -EINVAL;
    }
    const auto* to = reinterpret_cast<const sockaddr*>(addr);
    auto toLen = static_cast<socklen_t>(addrLen);
    return Call(handle, n, POLLOUT, -1, [&](int fd) {
        return sendto(fd, buf, static_cast<size_t>(n), MSG_DONTWAIT | MSG_NOSIGNAL, to, toLen);
    });
}

int32_t QV_VRT_SockClose(int64_t handle)
{
    return Sockets().Close(handle);
}
