// Socket buffers: the counting protocol of every operation, the transfers through the runtime's
// socket calls, the copies and the close.
#include "std/native/socket_buffer.h"

#include <cstdlib>
#include <new>

#include "edgeguard/edgeguard.h"
#include "platform/runtime/vrt_socket.h"

static_assert(sizeof(SocketBuffer) == (sizeof(void*) == 4 ? 32 : 40), "the record's layout is fixed");
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);

namespace Quorvel::Native {
SocketBufferSeams socketBufferSeams;
} // namespace Quorvel::Native

namespace {

using Quorvel::Native::SocketBufferPoint;
using Quorvel::Native::socketBufferSeams;

constexpr int64_t kClosed = -1;

void At(SocketBuffer* buffer, SocketBufferPoint point)
{
    if (socketBufferSeams.at != nullptr) {
        socketBufferSeams.at(buffer, point);
    }
}

void Deallocate(void* block)
{
    if (socketBufferSeams.release != nullptr) {
        socketBufferSeams.release(block);
    } else {
        free(block);
    }
}

void Free(SocketBuffer* buffer)
{
    if (socketBufferSeams.freeing != nullptr) {
        socketBufferSeams.freeing(buffer);
    }
    buffer->handle.store(kClosed);
    buffer->readSize = 0;
    buffer->writeSize = 0;
    uint8_t* readBuf = buffer->readBuf;
    uint8_t* writeBuf = buffer->writeBuf;
    buffer->readBuf = nullptr;
    buffer->writeBuf = nullptr;
    Deallocate(readBuf);
    Deallocate(writeBuf);
    buffer->~SocketBuffer();
    Deallocate(buffer);
}

// Gives one count back; true when it was the last and the record is gone.
bool Release(SocketBuffer* buffer)
{
    if (buffer->refCount.fetch_sub(1) != 1) {
        return false;
    }
    Free(buffer);
    return true;
}

// Counts an operation on the record and reads its handle. False: closed, or already being freed;
// the operation has then given its count back and must not touch the record again.
bool Enter(SocketBuffer* buffer, int64_t* handle)
{
    int32_t old = buffer->refCount.fetch_add(1);
    At(buffer, SocketBufferPoint::Counted);
    *handle = buffer->handle.load();
    if (old == 0) {
        // Its last holder is freeing it: that one frees, not this one.
        buffer->refCount.fetch_sub(1);
        return false;
    }
    if (*handle == kClosed) {
        // The record was alive when counted, so every other holder and the close may have left
        // since: this count can be the last one.
        Release(buffer);
        return false;
    }
    return true;
}

// Ends an operation: its count back, and the result it reports.
int32_t Leave(SocketBuffer* buffer, int32_t result, bool zeroWhenFreed)
{
    At(buffer, SocketBufferPoint::BeforeRelease);
    bool freed = Release(buffer);
    return freed && zeroWhenFreed ? 0 : result;
}

enum class Side { Read, Write };

// A receive or send of at most length bytes at offset of one buffer; `call` gets the handle,
// the start and the byte count.
template <typename Call>
int32_t Transfer(SocketBuffer* buffer, Side side, int32_t offset, int32_t length, Call call)
{
    int64_t handle = kClosed;
    if (buffer == nullptr || !Enter(buffer, &handle)) {
        return 0;
    }
    int32_t size = side == Side::Read ? buffer->readSize : buffer->writeSize;
    uint8_t* data = side == Side::Read ? buffer->readBuf : buffer->writeBuf;
    if (size < 1 || static_cast<uint32_t>(offset) >= static_cast<uint32_t>(size) || length < 1) {
        return Leave(buffer, 0, false);
    }
    int32_t n = size - offset < length ? size - offset : length;
    int32_t result = call(handle, data + offset, n);
    // A receive that was the last holder saw its socket closed under it.
    return Leave(buffer, result, side == Side::Read);
}

// count bytes between the start of one buffer and the caller's array of `length` bytes, moved
// by `copy` (memcpy_s). WCopy reports 0 when its release freed the record, RCopy its result.
template <typename CopyBytes>
int32_t Copy(SocketBuffer* buffer, Side side, int64_t length, int32_t count, CopyBytes copy)
{
    int64_t handle = kClosed;
    if (buffer == nullptr || !Enter(buffer, &handle)) {
        return 0;
    }
    if (count < 1 || length < 1) {
        return Leave(buffer, 0, false);
    }
    bool zeroWhenFreed = side == Side::Write;
    int32_t size = side == Side::Read ? buffer->readSize : buffer->writeSize;
    if (length < count || size < count) {
        return Leave(buffer, -1, zeroWhenFreed);
    }
    return Leave(buffer, copy() == 0 ? count : -1, zeroWhenFreed);
}

// memcpy_s takes capacities up to its own limit; a larger caller's array holds count anyway.
size_t Capacity(int64_t length)
{
    constexpr auto kMax = static_cast<int64_t>(BRINDLE_MEM_MAX_LEN);
    return static_cast<size_t>(length > kMax ? kMax : length);
}

} // namespace

void* QV_SOCKET_MallocWithInit(int32_t size)
{
    return size < 1 ? nullptr : calloc(1, static_cast<size_t>(size));
}

SocketBuffer* QV_SOCKET_BufferInit(int64_t handle, int32_t readSize, int32_t writeSize)
{
    if (handle == kClosed || readSize < 1 || writeSize < 1) {
        return nullptr;
    }
    auto allocate = [](size_t size) {
        return socketBufferSeams.allocate != nullptr ? socketBufferSeams.allocate(size)
                                                     : QV_SOCKET_MallocWithInit(static_cast<int32_t>(size));
    };
    void* record = allocate(sizeof(SocketBuffer));
    auto* readBuf = static_cast<uint8_t*>(record != nullptr ? allocate(static_cast<size_t>(readSize)) : nullptr);
    auto* writeBuf = static_cast<uint8_t*>(readBuf != nullptr ? allocate(static_cast<size_t>(writeSize)) : nullptr);
    if (writeBuf == nullptr) {
        Deallocate(readBuf);
        Deallocate(record);
        return nullptr;
    }
    auto* buffer = new (record) SocketBuffer{readSize, writeSize, readBuf, writeBuf, {handle}, {1}};
    return buffer;
}

int32_t QV_SOCKET_BufferRead(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t timeout, intptr_t extra)
{
    return Transfer(buffer, Side::Read, offset, length, [&](int64_t handle, uint8_t* at, int32_t n) {
        return timeout < 0 ? QV_VRT_SockRecv(handle, at, n, extra)
                           : QV_VRT_SockRecvTimeout(handle, at, n, extra, timeout);
    });
}

int32_t QV_SOCKET_BufferRecvFrom(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t timeout, intptr_t extraA,
                                 intptr_t extraB)
{
    return Transfer(buffer, Side::Read, offset, length, [&](int64_t handle, uint8_t* at, int32_t n) {
        return QV_VRT_SockRecvfromTimeout(handle, at, n, extraB, extraA, timeout);
    });
}

int32_t QV_SOCKET_BufferWrite(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t timeout, intptr_t extra)
{
    return Transfer(buffer, Side::Write, offset, length, [&](int64_t handle, uint8_t* at, int32_t n) {
        return timeout < 0 ? QV_VRT_SockSend(handle, at, n, extra)
                           : QV_VRT_SockSendTimeout(handle, at, n, extra, timeout);
    });
}

int32_t QV_SOCKET_BufferSendto(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t unused, intptr_t extraA,
                               intptr_t extraB)
{
    return Transfer(buffer, Side::Write, offset, length, [&](int64_t handle, uint8_t* at, int32_t n) {
        return QV_VRT_SockSendto(handle, at, n, extraB, extraA);
    });
}

int32_t QV_SOCKET_BufferRCopy(SocketBuffer* buffer, uint8_t* dst, int64_t dstLen, int32_t count)
{
    return Copy(buffer, Side::Read, dstLen, count,
                [&] { return memcpy_s(dst, Capacity(dstLen), buffer->readBuf, static_cast<size_t>(count)); });
}

int32_t QV_SOCKET_BufferWCopy(SocketBuffer* buffer, const uint8_t* src, int64_t srcLen, int32_t count)
{
    return Copy(buffer, Side::Write, srcLen, count, [&] {
        return memcpy_s(buffer->writeBuf, static_cast<size_t>(buffer->writeSize), src, static_cast<size_t>(count));
    });
}

int32_t QV_SOCKET_BufferClose(SocketBuffer* buffer, int64_t expectedHandle)
{
    if (buffer == nullptr) {
        return -1;
    }
    int64_t handle = expectedHandle;
    if (expectedHandle == kClosed) {
        handle = buffer->handle.exchange(kClosed);
        if (handle == kClosed) {
            return 0;
        }
    } else if (!buffer->handle.compare_exchange_strong(handle, kClosed)) {
        return -1;
    }
    int32_t result = QV_VRT_SockClose(handle);
    Release(buffer);
    return result;
}
