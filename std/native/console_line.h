// The line reader behind QV_CONSOLE_Readline, with the stream, the size limit and the allocator
// as parameters so that tests reach the limit and allocation failures with small inputs.
#pragma once

#include <cstddef>
#include <cstdio>

#include "std/native/structure_string.h"

namespace Quorvel::Native {

// Buffer capacities: the first, and the bound that no allocation exceeds (a line of 2^30 bytes).
constexpr size_t kLineFirstCapacity = 512;
constexpr size_t kLineCapacityLimit = 0x7ffffffe;

struct LineRead {
    StructureString* line = nullptr; // null: nothing read, or out of memory
    size_t capacity = 0;             // bytes allocated for line->buffer
};

using LineAllocate = void* (*)(size_t bytes);

// Reads from `in` up to and including a line feed. The buffer starts at kLineFirstCapacity bytes
// and doubles when the next byte does not fit; when doubling would pass capacityLimit the byte is
// pushed back (the next read returns it) and the line ends there. The stream is locked for the
// whole line. Blocks come from `allocate` and are released with free().
LineRead ReadLine(FILE* in, size_t capacityLimit, LineAllocate allocate);

} // namespace Quorvel::Native
