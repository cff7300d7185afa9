// The operations every kind shares. A blocking transfer holds its direction's lock for the
// whole call: it tries without blocking and waits in the fd layer while the socket would block,
// the time-out bounding the whole call.
#include <sys/socket.h>

#include <cerrno>
#include <climits>

#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"

using namespace Quorvel::Scheduler;

namespace {

// MSG_DONTWAIT applies to this one call, so the operations here don't depend on the descriptor's
// own blocking mode.
constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL; // a gone peer gives EPIPE, not a signal

size_t Clipped(uint32_t length)
{
    // Counts are returned as int, so a request is cut to what an int can hold: a length of
    // 3000000000 asks for 2147483647 bytes. The caller sees a short transfer and goes on from
    // there.
    return length > INT_MAX ? size_t{INT_MAX} : size_t{length};
}

sockaddr* AddressOf(const SockAddr* addr)
{
    return addr == nullptr ? nullptr : reinterpret_cast<sockaddr*>(addr->sockaddr);
}

// The result of one system call: the count, or -1 with *error set.
int Moved(ssize_t moved, int* error)
{
    if (moved >= 0) {
        return static_cast<int>(moved);
    }
    *error = errno;
    return -1;
}

// Runs `op` until it moves data or fails for good. `op` must not block and must leave its reason
// in errno. Returns the count, or -1 with *error set; on success *error is left untouched.
template <typename Op>
int Blocking(SignedSocket fd, SchdpollEventType direction, uint64_t timeout, int* error, Op op)
{
    int failure = 0;
    // The hold keeps the record alive and its descriptor open through every retry, so a concurrent
    // close can't let the number pass to another socket meanwhile.
    SchdfdRecord* record = SchdfdHold(fd, &failure);
    if (record == nullptr) {
        *error = failure;
        return -1;
    }
    failure = SchdfdLockRecord(record, direction);
    if (failure != 0) {
        SchdfdDrop(record);
        *error = failure;
        return -1;
    }
    // An absolute deadline, taken once: a wait that ends without data doesn't restart the
    // time-out. With 5 ms given and a wake after 3 ms, the next wait has 2 ms left.
    uint64_t deadline = SchdfdDeadline(timeout);
    int result = -1;
    for (;;) {
        // Tried before any wait, so a socket that is ready succeeds even when the deadline has
        // already passed.
        ssize_t moved = op();
        // 0 counts as success too: a receive returns it at the end of a stream or for an empty
        // datagram.
        if (moved >= 0) {
            result = static_cast<int>(moved);
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failure = errno;
            break;
        }
        // 0 only means try again: a ready mark left by an earlier wait can end this one early, and
        // `op` then reports EAGAIN once more. A time-out or close arrives as an SCHDFD_ERR code,
        // not as an errno value.
        failure = SchdfdWaitRecord(record, direction, deadline);
        if (failure != 0) {
            break;
        }
    }
    // Unlock comes before the drop, since the lock lives in the record and the last drop frees it.
    SchdfdUnlockRecord(record, direction);
    SchdfdDrop(record);
    if (result < 0) {
        *error = failure;
    }
    return result;
}

int Status(int result)
{
    return result == 0 ? 0 : errno;
}

} // namespace

QV_SCHED_API int QV_SockSendGeneral(SignedSocket fd, const void* buffer, uint32_t length, SocketFlag flags, int* error,
                                    uint64_t timeout)
{
    return Blocking(fd, SHCDPOLL_WRITE, timeout, error,
                    [&] { return send(fd, buffer, Clipped(length), flags | kSendFlags); });
}

QV_SCHED_API int QV_SockSendNonBlockGeneral(SignedSocket fd, const void* buffer, uint32_t length, SocketFlag flags,
                                            int* error)
{
    // Takes neither hold nor direction lock, so it also works on an unregistered descriptor and
    // may run between the tries of a blocking send. A full socket buffer is reported as EAGAIN.
    return Moved(send(fd, buffer, Clipped(length), flags | kSendFlags), error);
}

QV_SCHED_API int QV_SockRecvGeneral(SignedSocket fd, void* buffer, uint32_t length, SocketFlag flags, int* error,
                                    uint64_t timeout)
{
    // Returns with the first bytes that arrive; it doesn't wait to fill `length`.
    return Blocking(fd, SHCDPOLL_READ, timeout, error,
                    [&] { return recv(fd, buffer, Clipped(length), flags | MSG_DONTWAIT); });
}

QV_SCHED_API int QV_VRT_SockRecvNonBlockGeneral(SignedSocket fd, void* buffer, uint32_t length, SocketFlag flags,
                                                int* error)
{
    return Moved(recv(fd, buffer, Clipped(length), flags | MSG_DONTWAIT), error);
}

QV_SCHED_API int QV_VRT_SockCloseGeneral(SignedSocket fd)
{
    // Closing through the fd layer wakes the threads waiting on the descriptor.
    return QV_SchdfdClose(fd);
}

QV_SCHED_API int QV_SockAddrGetGeneral(SignedSocket fd, SockAddr* addr, bool peer)
{
    if (addr == nullptr || addr->sockaddr == nullptr) {
        return EINVAL;
    }
    sockaddr* out = AddressOf(addr);
    // addrLen is read as the buffer's capacity and overwritten with the address's real size, so
    // set it before each call.
    return Status(peer ? getpeername(fd, out, &addr->addrLen) : getsockname(fd, out, &addr->addrLen));
}

QV_SCHED_API int QV_SockSendtoGeneral(SignedSocket fd, void* ioBuf, SocketFlag flags, const SockAddr* to, int* error,
                                      uint64_t timeout)
{
    // `ioBuf` must point to a SockIoBuf that stays valid for the whole call, as each retry reads
    // it again.
    const auto* io = static_cast<const SockIoBuf*>(ioBuf);
    socklen_t toLen = to == nullptr ? 0 : to->addrLen;
    return Blocking(fd, SHCDPOLL_WRITE, timeout, error, [&] {
        return sendto(fd, io->buffer, Clipped(io->length), flags | kSendFlags, AddressOf(to), toLen);
    });
}

QV_SCHED_API int QV_VRT_SockSendtoNonBlockGeneral(int fd, const void* buffer, uint32_t length, SocketFlag flags,
                                                  const SockAddr* to, int* error)
{
    socklen_t toLen = to == nullptr ? 0 : to->addrLen;
    return Moved(sendto(fd, buffer, Clipped(length), flags | kSendFlags, AddressOf(to), toLen), error);
}

QV_SCHED_API int QV_SockRecvfromGeneral(SignedSocket fd, void* ioBuf, SocketFlag flags, SockAddr* from, int* error,
                                        uint64_t timeout)
{
    const auto* io = static_cast<const SockIoBuf*>(ioBuf);
    sockaddr* address = AddressOf(from);
    // Without an address buffer the length pointer is null as well, and the sender's address is
    // not reported.
    socklen_t* addressLen = address == nullptr ? nullptr : &from->addrLen;
    return Blocking(fd, SHCDPOLL_READ, timeout, error, [&] {
        return recvfrom(fd, io->buffer, Clipped(io->length), flags | MSG_DONTWAIT, address, addressLen);
    });
}

QV_SCHED_API int QV_SockRecvfromNonBlockGeneral(int fd, void* buffer, uint32_t length, SocketFlag flags, SockAddr* from,
                                                int* error)
{
    sockaddr* address = AddressOf(from);
    socklen_t* addressLen = address == nullptr ? nullptr : &from->addrLen;
    return Moved(recvfrom(fd, buffer, Clipped(length), flags | MSG_DONTWAIT, address, addressLen), error);
}

QV_SCHED_API int QV_SockOptionSetGeneral(SignedSocket fd, int level, int optname, const void* value, socklen_t length)
{
    return Status(setsockopt(fd, level, optname, value, length));
}

QV_SCHED_API int QV_SockOptionGetGeneral(SignedSocket fd, int level, int optname, void* value, socklen_t* length)
{
    return Status(getsockopt(fd, level, optname, value, length));
}

QV_SCHED_API int QV_SockShutdownGeneral(SignedSocket fd)
{
    // Ends both directions but keeps the descriptor open and registered; it still has to be
    // closed.
    return Status(shutdown(fd, SHUT_RDWR));
}
