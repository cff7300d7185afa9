// The runtime's socket calls on a handle (platform/runtime/vrt_socket.h) over the socket
// layer: the handle is the descriptor, registered with the fd layer on its first call, and each
// call goes through the table of the socket's kind (found once per descriptor from its domain
// and type). A kind without a registered table is served by the generic operations.
#include "platform/runtime/vrt_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <climits>

#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"

using namespace Quorvel::Scheduler;

namespace {

// A negated errno for the package: the fd layer's codes as the errno they stand for.
int32_t Negated(int error, bool receive)
{
    // The codes are unsigned constants carried in an int, so the cast back lets them match the
    // case labels.
    switch (static_cast<uint32_t>(error)) {
        case SCHDFD_ERR_TIMEOUT: return -ETIMEDOUT;
        case SCHDFD_ERR_CLOSED: return receive ? 0 : -EPIPE; // closed while the call waited: the end of the stream
        case SCHDFD_ERR_NOT_REGISTERED: return -EBADF;
        case SCHDFD_ERR_NO_MEMORY: return -ENOMEM;
        // Only 1 to 4095 passes as an errno: 104 becomes -104. Anything else, 0 included, becomes
        // -EIO, so a failure can't come out as 0 or as a byte count.
        default: return error > 0 && error < 4096 ? -error : -EIO;
    }
}

// Asks the kernel for the domain before the type, because a Unix-domain stream socket also reports
// SOCK_STREAM and would otherwise be taken for TCP. The result is -1 when either query fails, as
// on a descriptor that is no socket, or when the type has no kind here; Handle then leaves the
// table null.
int32_t KindOfSocket(int fd)
{
    int domain = 0;
    int type = 0;
    socklen_t length = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) {
        return -1;
    }
    // getsockopt overwrites the length, so it is set again for the second query.
    length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        return -1;
    }
    if (domain == AF_UNIX) {
        return NET_TYPE_DOMAIN;
    }
    switch (type) {
        case SOCK_STREAM: return NET_TYPE_TCP;
        case SOCK_DGRAM: return NET_TYPE_UDP;
        case SOCK_RAW: return NET_TYPE_RAW;
        default: return -1;
    }
}

// A call's hold of its handle's record and the table of its kind (null: the generic operations).
class Handle {
public:
    // Never reports failure itself: record_ stays null, and callers must test Held() before using
    // the descriptor.
    explicit Handle(int64_t handle)
    {
        // Checked before the narrowing cast, which could turn 4294967299 (2^32 + 3) into
        // descriptor 3.
        if (handle < 0 || handle > INT_MAX) {
            return;
        }
        fd_ = static_cast<int>(handle);
        int error = 0;
        record_ = SchdfdHold(fd_, &error);
        // Only a descriptor unknown to the fd layer is registered and held again; any other
        // refusal stands.
        if (record_ == nullptr && error == static_cast<int>(SCHDFD_ERR_NOT_REGISTERED) && QV_SchdfdRegister(fd_) == 0) {
            record_ = SchdfdHold(fd_, &error);
        }
        if (record_ == nullptr) {
            return;
        }
        // The record caches the kind, and a negative value means none is known yet. The two
        // getsockopt calls are therefore skipped once a kind has been stored.
        int32_t kind = SchdfdKind(record_);
        if (kind < 0) {
            kind = KindOfSocket(fd_);
            SchdfdSetKind(record_, kind);
        }
        if (kind >= 0) {
            table_ = SockCommHooksOf(static_cast<SockNetType>(kind));
        }
    }
    ~Handle()
    {
        if (record_ != nullptr) {
            SchdfdDrop(record_);
        }
    }
    // A copy would drop the same hold a second time in its destructor.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Held() const { return record_ != nullptr; }
    int Fd() const { return fd_; }
    // The kind's slot, the generic operation without a table; null when the kind lacks it.
    template <typename Hook>
    Hook Slot(Hook SockCommHooks::*slot, Hook generic) const
    {
        return table_ == nullptr ? generic : table_->*slot;
    }

private:
    int fd_ = -1;
    SchdfdRecord* record_ = nullptr;
    const SockCommHooks* table_ = nullptr;
};

// Refuses a word that an int can't hold instead of cutting off its high bits; *flags is then left
// untouched.
bool FlagsOf(intptr_t word, int* flags)
{
    if (word < 0 || word > INT_MAX) {
        return false;
    }
    *flags = static_cast<int>(word);
    return true;
}

// A negative timeout means no limit. Zero is passed on as 0 and does not mean unlimited.
uint64_t TimeoutOf(int64_t timeout)
{
    return timeout < 0 ? SOCK_TIMEOUT_NONE : static_cast<uint64_t>(timeout);
}

// The common body of the four send and receive calls. Results are the bytes moved or a negated
// errno.
int32_t Transfer(int64_t handle, int32_t n, intptr_t flagWord, bool receive, int64_t timeout, void* buf)
{
    int flags = 0;
    // Handle checks this range too, but testing it here makes a bad handle give -EBADF even when n
    // or the flags are also bad.
    if (handle < 0 || handle > INT_MAX) {
        return -EBADF;
    }
    if (n < 0 || !FlagsOf(flagWord, &flags)) {
        return -EINVAL;
    }
    Handle socket(handle);
    if (!socket.Held()) {
        return -EBADF;
    }
    int error = 0;
    int moved = -1;
    if (receive) {
        SockConnRecvHook recv = socket.Slot(&SockCommHooks::recv, &QV_SockRecvGeneral);
        if (recv == nullptr) {
            return -EOPNOTSUPP;
        }
        moved = recv(socket.Fd(), buf, static_cast<uint32_t>(n), flags, &error, TimeoutOf(timeout));
    } else {
        SockConnSendHook send = socket.Slot(&SockCommHooks::send, &QV_SockSendGeneral);
        if (send == nullptr) {
            return -EOPNOTSUPP;
        }
        moved = send(socket.Fd(), buf, static_cast<uint32_t>(n), flags, &error, TimeoutOf(timeout));
    }
    // A receive can return 0 in two ways: the operation moved 0 bytes, or the descriptor was
    // closed during the call, which Negated maps to 0.
    return moved >= 0 ? moved : Negated(error, receive);
}

} // namespace

int32_t QV_VRT_SockRecv(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags)
{
    return Transfer(handle, n, flags, true, -1, buf);
}

int32_t QV_VRT_SockRecvTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout)
{
    return Transfer(handle, n, flags, true, timeout, buf);
}

int32_t QV_VRT_SockSend(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags)
{
    // The cast only fits Transfer's shared pointer parameter; the send hook takes the buffer as
    // const again.
    return Transfer(handle, n, flags, false, -1, const_cast<uint8_t*>(buf));
}

int32_t QV_VRT_SockSendTimeout(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout)
{
    return Transfer(handle, n, flags, false, timeout, const_cast<uint8_t*>(buf));
}

int32_t QV_VRT_SockRecvfromTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen,
                                   int64_t timeout)
{
    if (handle < 0 || handle > INT_MAX) {
        return -EBADF;
    }
    if (n < 0) {
        return -EINVAL;
    }
    Handle socket(handle);
    if (!socket.Held()) {
        return -EBADF;
    }
    SockRecvfromHook recvfrom = socket.Slot(&SockCommHooks::recvfrom, &QV_SockRecvfromGeneral);
    if (recvfrom == nullptr) {
        return -EOPNOTSUPP;
    }
    // addrLen is the address of a socklen_t that holds the buffer's capacity on entry and receives
    // the address length on success.
    auto* length = reinterpret_cast<socklen_t*>(addrLen);
    SockAddr from{reinterpret_cast<sockaddr_storage*>(addr), length != nullptr && addr != 0 ? *length : 0};
    SockIoBuf io{buf, static_cast<uint32_t>(n)};
    int error = 0;
    int moved = recvfrom(socket.Fd(), &io, 0, addr != 0 ? &from : nullptr, &error, TimeoutOf(timeout));
    // With a length pointer but no address buffer, from.addrLen is still its initial 0, so the
    // caller reads 0. On failure *length keeps its old value.
    if (moved >= 0 && length != nullptr) {
        *length = from.addrLen;
    }
    return moved >= 0 ? moved : Negated(error, true);
}

int32_t QV_VRT_SockSendto(int64_t handle, const uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen)
{
    if (handle < 0 || handle > INT_MAX) {
        return -EBADF;
    }
    // Unlike in the receive call, addrLen is the length itself and not a pointer, so its range is
    // checked before it is narrowed to socklen_t.
    if (n < 0 || addrLen < 0 || addrLen > INT_MAX) {
        return -EINVAL;
    }
    Handle socket(handle);
    if (!socket.Held()) {
        return -EBADF;
    }
    SockSendtoHook sendto = socket.Slot(&SockCommHooks::sendto, &QV_SockSendtoGeneral);
    if (sendto == nullptr) {
        return -EOPNOTSUPP;
    }
    SockAddr to{reinterpret_cast<sockaddr_storage*>(addr), static_cast<socklen_t>(addrLen)};
    SockIoBuf io{const_cast<uint8_t*>(buf), static_cast<uint32_t>(n)};
    int error = 0;
    int moved = sendto(socket.Fd(), &io, 0, addr != 0 ? &to : nullptr, &error, SOCK_TIMEOUT_NONE);
    return moved >= 0 ? moved : Negated(error, false);
}

int32_t QV_VRT_SockClose(int64_t handle)
{
    // No separate range check is needed: an out-of-range handle leaves the record null and ends in
    // -EBADF below. The hold lasts until the function returns, so the record is dropped only after
    // the close operation.
    Handle socket(handle);
    if (!socket.Held()) {
        return -EBADF;
    }
    SockCloseHook close = socket.Slot(&SockCommHooks::close, &QV_VRT_SockCloseGeneral);
    if (close == nullptr) {
        return -EOPNOTSUPP;
    }
    int closed = close(socket.Fd());
    // SCHDFD_ERR_CLOSED is handled apart because Negated would turn it into -EPIPE, which suits a
    // send; for a close it means a bad descriptor.
    return closed == 0 ? 0 : closed == static_cast<int>(SCHDFD_ERR_CLOSED) ? -EBADF : Negated(closed, false);
}
