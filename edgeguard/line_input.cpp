// Line input from standard input without the line end: gets_s.
#include "edgeguard/edgeguard.h"

#include <string.h>

extern "C" char* gets_s(char* buffer, size_t destMax)
{
    if (buffer == nullptr || destMax == 0 || destMax > BRINDLE_MEM_MAX_LEN)
        return nullptr;
    if (destMax == 1) {
        // Room for the terminator only: nothing is read (the C libraries disagree here).
        buffer[0] = '\0';
        return buffer;
    }
    if (fgets(buffer, static_cast<int>(destMax), stdin) == nullptr)
        return nullptr;
    size_t length = strlen(buffer);
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n'))
        buffer[--length] = '\0';
    return buffer;
}
