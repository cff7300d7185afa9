// Line input from standard input.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "edgeguard/edgeguard.h"
#include "std/native/console.h"
#include "std/native/console_line.h"

#if defined(__SANITIZE_THREAD__)
#define QV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_SANITIZER 1
#endif
#endif
#if defined(QV_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace Quorvel::Native {

namespace {

// A zero-filled block of `capacity` bytes holding the first `used` bytes of `old`; null when
// the allocation or the copy fails.
uint8_t* GrownBuffer(const uint8_t* old, size_t used, size_t capacity, LineAllocate allocate)
{
    auto* grown = static_cast<uint8_t*>(allocate(capacity));
    if (grown == nullptr) {
        return nullptr;
    }
    if (memset_s(grown, capacity, 0, capacity) != BRINDLE_EOK ||
        (used > 0 && memcpy_s(grown, capacity, old, used) != BRINDLE_EOK)) {
        free(grown);
        return nullptr;
    }
    return grown;
}

// The stream's lock, held for a whole line. The C library takes it inside itself, out of the
// thread sanitizer's sight, which would otherwise take the reads of the stream's buffer below
// for races; it is told about the lock.
void LockStream(FILE* in)
{
    flockfile(in);
#if defined(QV_THREAD_SANITIZER)
    __tsan_acquire(in);
#endif
}

void UnlockStream(FILE* in)
{
#if defined(QV_THREAD_SANITIZER)
    __tsan_release(in);
#endif
    funlockfile(in);
}

// The bytes the stream holds in its buffer. glibc keeps them between _IO_read_ptr and
// _IO_read_end, the range getc_unlocked reads from; taking n of them at once is n such reads.
size_t BufferedBytes(FILE* in, const char** bytes)
{
    *bytes = in->_IO_read_ptr;
    return in->_IO_read_ptr < in->_IO_read_end ? static_cast<size_t>(in->_IO_read_end - in->_IO_read_ptr) : 0;
}

void ConsumeBuffered(FILE* in, size_t count)
{
    in->_IO_read_ptr += count;
}

} // namespace

LineRead ReadLine(FILE* in, size_t capacityLimit, LineAllocate allocate)
{
    auto* line = static_cast<StructureString*>(allocate(sizeof(StructureString)));
    if (line == nullptr) {
        return {};
    }
    size_t capacity = kLineFirstCapacity;
    uint8_t* buffer = GrownBuffer(nullptr, 0, capacity, allocate);
    if (buffer == nullptr) {
        free(line);
        return {};
    }

    // Locals, not the record's fields: byte stores would make the compiler reload those.
    size_t length = 0;
    bool failed = false;
    LockStream(in);
    for (;;) {
        // Bytes already buffered move in one piece, up to the line feed or a full buffer.
        const char* bytes;
        size_t buffered = BufferedBytes(in, &bytes);
        if (buffered > 0 && length < capacity) {
            size_t take = std::min(buffered, capacity - length);
            const void* newline = memchr(bytes, '\n', take);
            if (newline != nullptr) {
                take = static_cast<size_t>(static_cast<const char*>(newline) - bytes) + 1;
            }
            memcpy(buffer + length, bytes, take);
            ConsumeBuffered(in, take);
            length += take;
            if (newline != nullptr) {
                break;
            }
            continue;
        }
        // Otherwise one byte: a refill, the end of input, or the byte that does not fit.
        int c = getc_unlocked(in);
        if (c == EOF) {
            break;
        }
        if (length == capacity) {
            size_t next = capacity * 2;
            if (next > capacityLimit) {
                // The line ends at the limit; the byte stays in the stream for the next read.
                ungetc(c, in);
                break;
            }
            uint8_t* grown = GrownBuffer(buffer, length, next, allocate);
            if (grown == nullptr) {
                failed = true;
                break;
            }
            free(buffer);
            buffer = grown;
            capacity = next;
        }
        buffer[length++] = static_cast<uint8_t>(c);
        if (c == '\n') {
            break;
        }
    }
    UnlockStream(in);

    if (failed || length == 0) {
        free(buffer);
        free(line);
        return {};
    }
    line->buffer = buffer;
    line->length = length;
    return {line, capacity};
}

} // namespace Quorvel::Native

StructureString* QV_CONSOLE_Readline()
{
    return Quorvel::Native::ReadLine(stdin, Quorvel::Native::kLineCapacityLimit, malloc).line;
}

void QV_CONSOLE_ClearstdInerr()
{
    clearerr(stdin);
}
