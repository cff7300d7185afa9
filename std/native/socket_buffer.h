// Socket buffers of the network package: a heap record pairing one runtime socket handle with a
// read and a write buffer, shared by the threads that receive into it, send from it, copy
// between it and the package's arrays and close it. Every operation counts itself on the record
// while it runs; whoever takes the count from 1 to 0 frees the record. The package stops using
// a record once its close has returned and no operation of its own runs on it: any call on a
// record after it has been freed (a second close included) is a use after free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "std/native/native_api.h"

struct SocketBuffer {
    int32_t readSize;              // capacity of readBuf (> 0)
    int32_t writeSize;             // capacity of writeBuf (> 0)
    uint8_t* readBuf;              // zero-filled at creation
    uint8_t* writeBuf;             // zero-filled at creation
    std::atomic<int64_t> handle;   // the runtime's socket handle; -1 once closed
    std::atomic<int32_t> refCount; // 1 for the creator plus 1 per running operation
};

// size zero-filled bytes; null when size < 1 or out of memory.
QV_STD_NATIVE_API void* QV_SOCKET_MallocWithInit(int32_t size);
// A record with refCount 1 and zero-filled buffers; null for handle -1, a size below 1 or a
// failed allocation (nothing stays allocated).
QV_STD_NATIVE_API SocketBuffer* QV_SOCKET_BufferInit(int64_t handle, int32_t readSize, int32_t writeSize);

// Receive into / send from the buffer at offset, at most length bytes and never past its end.
// A negative timeout waits without limit. extra words go to the runtime unchanged (the
// address forms hand extraB on first). Result: the runtime's, or 0 when the operation was
// refused (closed record, offset outside the buffer, length < 1); a receive also gives 0 when
// the socket was closed while it ran and it was the last to hold the record.
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferRead(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t timeout,
                                               intptr_t extra);
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferRecvFrom(SocketBuffer* buffer, int32_t offset, int32_t length,
                                                   int64_t timeout, intptr_t extraA, intptr_t extraB);
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferWrite(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t timeout,
                                                intptr_t extra);
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferSendto(SocketBuffer* buffer, int32_t offset, int32_t length, int64_t unused,
                                                 intptr_t extraA, intptr_t extraB);

// Copy count bytes from the start of readBuf to dst / from src to the start of writeBuf.
// count, 0 (count or the caller's length below 1, or closed; WCopy also when the socket was
// closed meanwhile and it was the last to hold the record) or -1 (too large, or the copy failed).
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferRCopy(SocketBuffer* buffer, uint8_t* dst, int64_t dstLen, int32_t count);
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferWCopy(SocketBuffer* buffer, const uint8_t* src, int64_t srcLen,
                                                int32_t count);

// Closes the socket when the record holds expectedHandle (-1: whatever it holds) and gives up
// the creator's count: the runtime's close result; 0 when it was closed before; -1 when it holds
// another handle (nothing changes).
QV_STD_NATIVE_API int32_t QV_SOCKET_BufferClose(SocketBuffer* buffer, int64_t expectedHandle);

namespace Quorvel::Native {

// Test seams, all null in the library; set only while no operation runs.
enum class SocketBufferPoint {
    Counted,       // an operation has counted itself, before it reads the handle
    BeforeRelease, // an operation's work is done, before it gives its count back
};
struct SocketBufferSeams {
    void (*at)(SocketBuffer* buffer, SocketBufferPoint point) = nullptr;
    void (*freeing)(SocketBuffer* buffer) = nullptr; // the record is about to be freed
    void* (*allocate)(size_t size) = nullptr;        // the zero-filling allocations of Init
    void (*release)(void* block) = nullptr;          // what gives them back (free)
};
extern SocketBufferSeams socketBufferSeams;

} // namespace Quorvel::Native
