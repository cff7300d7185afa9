// Line input from standard input.
#include <cstdlib>
#include <cstring>

#include "edgeguard/edgeguard.h"
#include "std/native/console.h"
#include "std/native/console_line.h"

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

void FreeLine(StructureString* line)
{
    free(line->buffer);
    free(line);
}

} // namespace

LineRead ReadLine(FILE* in, size_t capacityLimit, LineAllocate allocate)
{
    auto* line = static_cast<StructureString*>(allocate(sizeof(StructureString)));
    if (line == nullptr) {
        return {};
    }
    size_t capacity = kLineFirstCapacity;
    line->length = 0;
    line->buffer = GrownBuffer(nullptr, 0, capacity, allocate);
    if (line->buffer == nullptr) {
        free(line);
        return {};
    }

    bool failed = false;
    flockfile(in);
    for (;;) {
        int c = getc_unlocked(in);
        if (c == EOF) {
            break;
        }
        if (line->length == capacity) {
            size_t next = capacity * 2;
            if (next > capacityLimit) {
                // The line ends at the limit; the byte stays in the stream for the next read.
                ungetc(c, in);
                break;
            }
            uint8_t* grown = GrownBuffer(line->buffer, line->length, next, allocate);
            if (grown == nullptr) {
                failed = true;
                break;
            }
            free(line->buffer);
            line->buffer = grown;
            capacity = next;
        }
        line->buffer[line->length++] = static_cast<uint8_t>(c);
        if (c == '\n') {
            break;
        }
    }
    funlockfile(in);

    if (failed || line->length == 0) {
        FreeLine(line);
        return {};
    }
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
